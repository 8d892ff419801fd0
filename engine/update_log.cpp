#include "update_log.h"

#include <cerrno>
#include <cstring>

#include "files.h"

bool UpdateLog::create(const std::string& path) {
  close();
  m_writeFailed = false;
  m_error.clear();
  m_file = kv::createExclusive(path, m_error);
  if (m_file) {
    std::setvbuf(m_file, nullptr, _IOFBF, 64 * 1024);
  }
  return m_file != nullptr;
}

void UpdateLog::write(std::string_view text) {
  if (!m_file) {
    return;
  }
  // Text-mode storage: every LF becomes CR LF, nothing else changes.
  size_t start = 0;
  bool ok = true;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    size_t end = lf == std::string_view::npos ? text.size() : lf;
    if (end > start) {
      ok &= std::fwrite(text.data() + start, 1, end - start, m_file) == end - start;
    }
    if (lf == std::string_view::npos) {
      break;
    }
    ok &= std::fwrite("\r\n", 1, 2, m_file) == 2;
    start = lf + 1;
  }
  if (!ok) {
    noteFailure();
  }
}

void UpdateLog::noteFailure() {
  if (!m_writeFailed) {
    m_writeFailed = true;
    m_error = std::strerror(errno);
  }
}

void UpdateLog::flush() {
  if (m_file && std::fflush(m_file) != 0) {
    noteFailure();
  }
}

void UpdateLog::close() {
  if (!m_file) {
    return;
  }
  if (std::fclose(m_file) != 0) {
    noteFailure();
  }
  m_file = nullptr;
}
