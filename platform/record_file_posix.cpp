/*
 * Appends a line to the record under a lock, and finds the record's default place and the names of
 * host and user. appendLineDurably() keeps the first failure in `code`, which skips the steps
 * after it but still reaches the close.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/record_file.h"

namespace kv {

namespace {

bool failWith(std::string& error, const std::string& path, int code) {
  error = path + ": " + std::strerror(code);
  return false;
}

}  // namespace

bool appendLineDurably(const std::string& path, const std::string& line, std::string& error) {
  std::error_code dirError;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // create_directories() also returns false when the folder is already there, so only `dirError`
  // tells a failure.
  if (!parent.empty() && !std::filesystem::create_directories(parent, dirError) && dirError) {
    error = parent.string() + ": " + dirError.message();
    return false;
  }
  // O_APPEND puts every write at the end, whatever another writer did; the
  // lock keeps a line that needs more than one write in one piece.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    return failWith(error, path, errno);
  }
  int code = 0;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      code = errno;
      break;
    }
  }
  for (size_t done = 0; code == 0 && done < line.size();) {
    // write() may take only a part: of 100 bytes with 60 taken, the next round sends 40 from
    // offset 60. An interrupted call is repeated.
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno != EINTR) {
      code = errno;
    } else if (n > 0) {
      done += static_cast<size_t>(n);
    }
  }
  // Comes before the close, so the lock is held until the data is on disk.
  if (code == 0 && ::fsync(fd) != 0) {
    code = errno;
  }
  ::close(fd);  // also lets go of the lock
  return code == 0 || failWith(error, path, code);
}

std::string defaultRecordPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is ignored and HOME is used instead.
  if (state && state[0] == '/') {
    return std::string(state) + "/kvuploader/updates.jsonl";
  }
  const char* home = std::getenv("HOME");
  if (!home || home[0] == '\0') {
    return {};
  }
  return std::string(home) + "/.local/state/kvuploader/updates.jsonl";
}

std::string hostName() {
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

std::string userName() {
  // The effective user counts; without a passwd entry USER stands in, then the number itself.
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name) {
    return entry->pw_name;
  }
  const char* user = std::getenv("USER");
  return user ? user : std::to_string(::geteuid());
}

}  // namespace kv
