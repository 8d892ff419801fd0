#pragma once
// Console output on Windows as UTF-16. The program's text is UTF-8; a console
// shows it right only when every write holds whole characters and the code page
// is UTF-8, which the C runtime does not guarantee (it may write byte by byte
// or convert through its own locale). WriteConsoleW has neither problem.

#include <windows.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace kvcli {

// Buffers UTF-8 and hands whole characters to WriteConsoleW at each line end,
// flush or full buffer.
class WideConsoleBuf final : public std::streambuf {
 public:
  explicit WideConsoleBuf(HANDLE console) : m_console(console) {}
  ~WideConsoleBuf() override { sync(); }

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool writeWhole();

  HANDLE m_console;
  std::string m_pending;
};

// While it lives, `stream` writes through a WideConsoleBuf when `stdHandle`
// (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) is a console; redirected output stays
// the UTF-8 bytes it was.
class WideConsoleStream {
 public:
  WideConsoleStream(std::ostream& stream, DWORD stdHandle);
  ~WideConsoleStream();
  WideConsoleStream(const WideConsoleStream&) = delete;
  WideConsoleStream& operator=(const WideConsoleStream&) = delete;

 private:
  std::ostream& m_stream;
  std::streambuf* m_saved = nullptr;
  std::unique_ptr<WideConsoleBuf> m_buf;
};

}  // namespace kvcli
