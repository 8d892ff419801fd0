#include "image/mot_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "image/srecord.h"
#include "platform/files.h"

namespace {
constexpr size_t kBufferSize = 64 * 1024;
constexpr char kEndMark = '\x1A';
}  // namespace

bool MotFile::open(const std::string& path, Accept accept) {
  close();
  m_error.clear();
  m_loneCr = false;
  m_file = accept == Accept::RegularFile ? kv::openRegularForReading(path, m_error)
                                         : kv::openForReading(path, m_error);
  if (!m_file) {
    return false;
  }
  m_buffer.resize(kBufferSize);
  m_pos = m_len = 0;
  m_endMark = false;
  return true;
}

bool MotFile::refill() {
  m_pos = 0;
  m_len = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
  // No bytes can mean the end or a failure; only ferror() tells them apart, so readLine() asks it
  // again.
  if (m_len == 0 && std::ferror(m_file)) {
    m_error = std::strerror(errno);
  }
  return m_len > 0;
}

MotFile::ReadResult MotFile::readLine(std::string& line) {
  line.clear();
  if (!m_file) {
    return ReadResult::Error;
  }
  for (;;) {
    if (m_pos == m_len && !refill()) {
      if (std::ferror(m_file)) {
        return ReadResult::Error;
      }
      return finish(line, true);
    }
    const char* start = m_buffer.data() + m_pos;
    const size_t available = m_len - m_pos;
    const void* lf = std::memchr(start, '\n', available);
    if (!lf) {
      line.append(start, available);
      m_pos = m_len;
      // One more for the CR that the line end may still drop.
      if (line.size() > kLineLimit + 1) {
        return tooLong(line);
      }
      continue;
    }
    const size_t n = static_cast<size_t>(static_cast<const char*>(lf) - start);
    line.append(start, n);
    m_pos += n + 1;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    // Only a mark with nothing after it ends the image: ask the file then.
    const bool marked = !line.empty() && line.back() == kEndMark;
    return finish(line, marked && atEnd());
  }
}

bool MotFile::atEnd() {
  return m_pos == m_len && !refill() && !std::ferror(m_file);
}

// A line ready to hand out: the end-of-file mark taken off the last one (a
// line of marks alone is no line), the length limit checked.
MotFile::ReadResult MotFile::finish(std::string& line, bool atFileEnd) {
  if (atFileEnd && !line.empty() && line.back() == kEndMark) {
    m_endMark = true;
    while (!line.empty() && line.back() == kEndMark) {
      line.pop_back();
    }
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.empty()) {
      return ReadResult::End;
    }
  } else if (atFileEnd && line.empty()) {
    return ReadResult::End;
  }
  return line.size() > kLineLimit ? tooLong(line) : ReadResult::Line;
}

std::string loneCrText(size_t position) {
  return "character " + std::to_string(position) +
         " is CR: a line end of CR alone (only LF or CR LF end a line)";
}

MotFile::ReadResult MotFile::tooLong(std::string_view line) {
  // A file with CR-only line ends is one long line to us: that is what to
  // say of it, as the check says of a short one.
  m_loneCr = line.find('\r') < kLineLimit;
  if (m_loneCr) {
    m_error = loneCrText(line.find('\r') + 1);
    return ReadResult::TooLong;
  }
  m_error = "longer than " + std::to_string(kLineLimit) + " characters (an S-record has at most " +
            std::to_string(kv::srec::kMaxLineLength) + ")";
  return ReadResult::TooLong;
}

bool MotFile::rewind() {
  if (!m_file) {
    return false;
  }
  // Forgetting the buffered bytes makes the next readLine() fetch from the start of the file
  // instead of going on with old data.
  m_pos = m_len = 0;
  std::clearerr(m_file);
  if (std::fseek(m_file, 0, SEEK_SET) != 0) {
    m_error = std::strerror(errno);
    return false;
  }
  return true;
}

void MotFile::close() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
}
