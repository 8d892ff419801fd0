#include "cli/single/bounded_lines.h"

#include <algorithm>
#include <cstring>

namespace kvcli {

namespace {

// Room for a whole line and a large read, so that most lines are found
// without moving bytes around.
constexpr size_t kReadSize = 1 << 20;

}  // namespace

BoundedLines::BoundedLines(Source source, size_t maxLine)
    : m_source(std::move(source)), m_maxLine(maxLine), m_buffer(maxLine + kReadSize) {}

bool BoundedLines::fill() {
  if (m_ended) {
    return false;
  }
  if (m_begin > 0) {
    std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
  }
  const size_t got = m_source(m_buffer.data() + m_end, m_buffer.size() - m_end);
  m_ended = got == 0;
  m_end += got;
  return got > 0;
}

// Passes over what is left of a line too long to hold, up to its LF.
bool BoundedLines::skipRestOfLine() {
  for (;;) {
    const char* start = m_buffer.data() + m_begin;
    const void* lf = std::memchr(start, '\n', m_end - m_begin);
    if (lf) {
      m_begin += static_cast<const char*>(lf) - start + 1;
      return true;
    }
    m_begin = m_end;
    if (!fill()) {
      return false;
    }
  }
}

bool BoundedLines::next(std::string_view& line, bool& tooLong) {
  tooLong = false;
  size_t searched = 0;  // bytes after m_begin known to hold no LF
  for (;;) {
    const char* start = m_buffer.data() + m_begin;
    const size_t held = m_end - m_begin;
    const void* lf = std::memchr(start + searched, '\n', held - searched);
    if (lf) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(lf) - start);
      ++m_number;
      tooLong = length > m_maxLine;
      line = tooLong ? std::string_view() : std::string_view(start, length);
      m_begin += length + 1;
      return true;
    }
    if (held > m_maxLine) {
      ++m_number;
      tooLong = true;
      line = {};
      skipRestOfLine();
      return true;
    }
    searched = held;
    if (!fill()) {
      if (m_begin == m_end) {
        return false;
      }
      ++m_number;  // the last line, without its LF
      line = std::string_view(m_buffer.data() + m_begin, m_end - m_begin);
      m_begin = m_end;
      return true;
    }
  }
}

}  // namespace kvcli
