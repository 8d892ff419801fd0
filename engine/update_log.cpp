#include "engine/update_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/log_markers.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "texts/en.h"

std::string backupLogPath(const std::string& path) {
  const size_t nameStart = path.find_last_of(kv::kPathSeparators) + 1;  // npos + 1 == 0
  const size_t dot = path.rfind('.');
  // A dot that starts the name (".log") or lies in a folder's name is no extension.
  const bool hasExtension = dot != std::string::npos && dot > nameStart;
  const size_t stemEnd = hasExtension ? dot : path.size();
  return path.substr(0, stemEnd) + ".1" + path.substr(stemEnd);
}

std::vector<std::string> userLogPaths() {
  // How many instances at once may each have their own log in the user's folder.
  constexpr int kUserLogs = 4;
  const std::string folder = kv::userStateFolder();
  if (folder.empty()) {
    return {};
  }
  std::error_code error;
  std::filesystem::create_directories(kv::fsPath(folder), error);
  std::vector<std::string> logs;
  for (int n = 1; n <= kUserLogs; ++n) {
    const std::string name =
        n == 1 ? std::string(kDefaultLogName) : "KVuploader_Log-" + std::to_string(n) + ".txt";
    const std::u8string path = (kv::fsPath(folder) / kv::fsPath(name)).u8string();
    logs.emplace_back(path.begin(), path.end());
  }
  return logs;
}

namespace {

// A start that never reached the device (no file, no port) leaves its start
// entry alone; keeping that would push out the trace of a real failure.
bool holdsOnlyItsStart(const std::string& path) {
  constexpr std::string_view kStartOnDisk = "****[LOG START]****\r\n";
  static_assert(kStartOnDisk.size() == sizeof logmark::kLogStart);  // LF stored as CR LF
  if (kv::fileSize(path) != static_cast<long long>(kStartOnDisk.size())) {
    return false;
  }
  std::string error;
  std::FILE* file = kv::openRegularForReading(path, error);
  if (file == nullptr) {
    return false;
  }
  char bytes[kStartOnDisk.size()];
  const bool same = std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes &&
                    std::string_view(bytes, sizeof bytes) == kStartOnDisk;
  std::fclose(file);
  return same;
}

}  // namespace

bool UpdateLog::create(const std::string& path) {
  close();
  m_writeFailed = false;
  m_error.clear();
  m_keepError.clear();
  // A link where the log belongs may be a trap (a shared folder): neither
  // moved aside nor written through.
  if (kv::isSymbolicLink(path)) {
    m_error = texts::en::kIsASymbolicLink;
    return false;
  }
  // A log that another instance still writes is not ours to move; creating
  // over it fails below.
  if (kv::fileSize(path) > 0 && !kv::heldByAnotherProgram(path) && !holdsOnlyItsStart(path)) {
    const std::string backup = backupLogPath(path);
    if (!kv::replaceFile(path, backup, m_keepError)) {
      m_keepError = texts::en::backupFailed(backup, m_keepError);
    }
  }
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
  m_keepError.clear();
  if (!m_file) {
    return;
  }
  if (std::fclose(m_file) != 0) {
    noteFailure();
  }
  m_file = nullptr;
}
