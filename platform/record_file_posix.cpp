#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/posix_open.h"
#include "platform/record_file.h"
#include "texts/en.h"

namespace kv {

namespace {

bool failWith(std::string& error, const std::string& path, int code) {
  error = path + ": " + std::strerror(code);
  return false;
}

int lockWhole(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno != EINTR) {
      return errno;
    }
    if (n == 0) {
      return ENOSPC;
    }
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  return 0;
}

// A last line cut by a full disk or a power loss is closed first: glued to
// it, the new line would be lost with it.
std::string_view closingNewline(int fd, off_t size) {
  char last = '\n';
  return size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n' ? "\n" : "";
}

}  // namespace

bool appendLineDurably(const std::string& path, const std::string& line, std::string& error) {
  std::error_code dirError;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty() && !std::filesystem::create_directories(parent, dirError) && dirError) {
    error = parent.string() + ": " + dirError.message();
    return false;
  }
  // O_APPEND puts every write at the end, whatever another writer did; the
  // lock keeps a line that needs more than one write in one piece.
  // Never through a final link: one planted in a shared folder would lead a
  // root update's line into any file. Read too, for the last byte.
  const int fd = openNoFollow(path, O_RDWR | O_APPEND);
  if (fd < 0) {
    if (errno == ELOOP) {
      error = path + ": " + texts::en::kIsASymbolicLink;
      return false;
    }
    return failWith(error, path, errno);
  }
  struct stat info {};
  int code = lockWhole(fd);
  if (code == 0 && ::fstat(fd, &info) != 0) {
    code = errno;
  }
  if (code == 0) {
    const std::string_view newline = closingNewline(fd, info.st_size);
    code = writeAll(fd, std::string(newline) + line);
    code = code == 0 && ::fsync(fd) != 0 ? errno : code;
    // Half a line left behind would swallow the next update's line: the
    // file goes back to what it was, and the failure is reported.
    if (code != 0 && ::ftruncate(fd, info.st_size) == 0) {
      (void)::fsync(fd);
    }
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
