#include "platform/wide_console_win32.h"

#include <cstdio>

#include "platform/win32_text.h"

namespace kvcli {

namespace {

constexpr size_t kFlushAt = 1024;

// Length of the longest start of `text` that ends on a character boundary:
// a lead byte whose continuation bytes have not all come yet is held back.
size_t wholeCharacters(const std::string& text) {
  size_t end = text.size();
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) {
      continue;  // continuation byte: look further back for its lead
    }
    const size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (needed > back) {
      end = text.size() - back;
    }
    break;
  }
  return end;
}

}  // namespace

bool WideConsoleBuf::writeWhole() {
  const size_t length = wholeCharacters(m_pending);
  const std::wstring wide = kv::widen(m_pending.substr(0, length));
  m_pending.erase(0, length);
  size_t done = 0;
  while (done < wide.size()) {
    DWORD written = 0;
    if (!::WriteConsoleW(m_console, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                         &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

WideConsoleBuf::int_type WideConsoleBuf::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) {
    return traits_type::not_eof(ch);
  }
  const char c = traits_type::to_char_type(ch);
  return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize WideConsoleBuf::xsputn(const char* text, std::streamsize count) {
  m_pending.append(text, static_cast<size_t>(count));
  const bool lineEnd =
      m_pending.find('\n', m_pending.size() - static_cast<size_t>(count)) != std::string::npos;
  if ((lineEnd || m_pending.size() >= kFlushAt) && !writeWhole()) {
    return 0;
  }
  return count;
}

int WideConsoleBuf::sync() {
  return writeWhole() ? 0 : -1;
}

WideConsoleStream::WideConsoleStream(std::ostream& stream, DWORD stdHandle) : m_stream(stream) {
  const HANDLE handle = ::GetStdHandle(stdHandle);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !::GetConsoleMode(handle, &mode)) {
    return;  // a file or a pipe: the bytes go as they are
  }
  std::fflush(nullptr);  // what the C runtime holds goes out first
  m_buf = std::make_unique<WideConsoleBuf>(handle);
  m_saved = m_stream.rdbuf(m_buf.get());
}

WideConsoleStream::~WideConsoleStream() {
  if (m_buf) {
    m_stream.flush();
    m_stream.rdbuf(m_saved);
  }
}

}  // namespace kvcli
