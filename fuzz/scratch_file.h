#pragma once
// One scratch file per fuzzing process, rewritten for every input: the image
// readers under test take a path, not bytes in memory.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kvfuzz {

class ScratchFile {
 public:
  ScratchFile() {
    const char* dir = std::getenv("TMPDIR");
    m_path = std::string(dir && *dir ? dir : "/tmp") + "/kvfuzz-XXXXXX";
    const int fd = mkstemp(m_path.data());
    if (fd < 0) {
      std::abort();  // nothing can be fuzzed without it
    }
    ::close(fd);
  }
  ~ScratchFile() { std::remove(m_path.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Replaces the contents; the path stays.
  const std::string& write(std::string_view bytes) {
    std::FILE* file = std::fopen(m_path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
      std::abort();
    }
    return m_path;
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// The lines of an image as the updater has always read them: split at LF,
// one CR before the LF dropped, a last line without LF kept when not empty.
// Kept deliberately naive, as the oracle for the buffered reader.
inline std::vector<std::string> splitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
      lines.emplace_back(bytes);
      break;
    }
    std::string_view line = bytes.substr(0, lf);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    bytes.remove_prefix(lf + 1);
  }
  // End-of-file marks (0x1A) at the very end come off the last line, then one
  // CR; a last line of marks alone is no line.
  if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\x1A') {
    std::string& last = lines.back();
    while (!last.empty() && last.back() == '\x1A') {
      last.pop_back();
    }
    if (!last.empty() && last.back() == '\r') {
      last.pop_back();
    }
    if (last.empty()) {
      lines.pop_back();
    }
  }
  return lines;
}

// The reader weighs a line's length as it streams, marks and all, and again
// once the marks are off: for a marked last line near the limit the two can
// differ, and this naive oracle does not model which one decides.
inline bool endMarkNearLimit(std::string_view bytes, size_t limit) {
  if (!bytes.empty() && bytes.back() == '\n') {
    bytes.remove_suffix(1);
  }
  const size_t lf = bytes.rfind('\n');
  const std::string_view last = lf == std::string_view::npos ? bytes : bytes.substr(lf + 1);
  return last.find('\x1A') != std::string_view::npos && last.size() > limit;
}

}  // namespace kvfuzz
