/*
 * Keeps up to three stdio files, a hex trace and two raw copies, of the bytes on the line. Both
 * directions meet in record(), which leaves the data in stdio's buffers and sets a dirty flag;
 * flush() pushes it out and clears the flag. A file that was not asked for stays null and is
 * skipped throughout.
 */
#include "sim/trace.h"

#include <cerrno>
#include <cstring>

namespace kv::sim {
namespace {

bool openFile(const std::string& name, std::FILE*& file, std::string& error) {
  if (name.empty()) {
    return true;
  }
  file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot create " + name + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void closeFile(std::FILE*& file) {
  if (file != nullptr) {
    std::fclose(file);
    file = nullptr;
  }
}

}  // namespace

Trace::~Trace() {
  closeFile(m_trace);
  closeFile(m_rawRx);
  closeFile(m_rawTx);
}

bool Trace::open(const std::string& trace, const std::string& rawRx, const std::string& rawTx,
                 std::string& error) {
  // Stops at the first failure, so `error` tells of that file; those already opened stay open
  // until the destructor.
  return openFile(trace, m_trace, error) && openFile(rawRx, m_rawRx, error) &&
         openFile(rawTx, m_rawTx, error);
}

void Trace::record(char direction, std::string_view bytes, std::FILE* raw) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (bytes.empty()) {
    return;
  }
  if (m_trace != nullptr) {
    std::string line;
    line.reserve(3 + 2 * bytes.size());
    line += direction;
    line += ' ';
    for (char c : bytes) {
      // Unsigned first: a negative char would give a negative index below. 0xA5 becomes "A5".
      const auto byte = static_cast<unsigned char>(c);
      line += kDigits[byte >> 4];
      line += kDigits[byte & 0xF];
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), m_trace);
  }
  if (raw != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), raw);
  }
  m_dirty = true;
}

void Trace::flush() {
  if (!m_dirty) {
    return;
  }
  for (std::FILE* file : {m_trace, m_rawRx, m_rawTx}) {
    if (file != nullptr) {
      std::fflush(file);
    }
  }
  m_dirty = false;
}

}  // namespace kv::sim
