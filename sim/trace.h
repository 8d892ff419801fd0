#pragma once
// Records of the bytes on the line, the oracle for checks of the uploader's log.
//
// --trace FILE: one line per read or write, in the order they happened:
//   "R <hex>" for bytes received from the uploader, "S <hex>" for bytes sent,
//   hex in upper case, two digits a byte, nothing else on the line.
// --trace-raw-rx / --trace-raw-tx FILE: exactly the bytes received / sent.
// Bytes sent while no client had the terminal open count as sent, though
// nobody received them.

#include <cstdio>
#include <string>
#include <string_view>

namespace kv::sim {

class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Empty names stay closed. False, with `error` set, when a file fails to open.
  bool open(const std::string& trace, const std::string& rawRx, const std::string& rawTx,
            std::string& error);
  void received(std::string_view bytes) { record('R', bytes, m_rawRx); }
  void sent(std::string_view bytes) { record('S', bytes, m_rawTx); }
  // Pushes buffered records to the files; cheap when nothing is new.
  void flush();

 private:
  void record(char direction, std::string_view bytes, std::FILE* raw);

  std::FILE* m_trace = nullptr;
  std::FILE* m_rawRx = nullptr;
  std::FILE* m_rawTx = nullptr;
  bool m_dirty = false;
};

}  // namespace kv::sim
