#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "platform/posix_open.h"
#include "texts/en.h"

namespace kv {

std::FILE* openForReading(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) {
    error = std::strerror(errno);
  }
  return file;
}

namespace {

// Why a file that is not a plain file cannot be an image, in the system's
// words where it has some.
std::string notRegular(mode_t mode) {
  if (S_ISDIR(mode)) {
    return std::strerror(EISDIR);
  }
  if (S_ISFIFO(mode)) {
    return "a FIFO, not a regular file";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "a device, not a regular file";
  }
  return "not a regular file";
}

}  // namespace

std::FILE* openRegularForReading(const std::string& path, std::string& error) {
  // Looked at before the open: opening a serial device as an image would
  // already raise its modem lines.
  struct stat before {};
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    error = notRegular(before.st_mode);
    return nullptr;
  }
  // O_NONBLOCK so that a FIFO put there since is refused instead of waited
  // on; it is taken off again before anything is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  const auto fail = [&](std::string why) -> std::FILE* {
    error = std::move(why);
    ::close(fd);
    return nullptr;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return fail(std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return fail(notRegular(info.st_mode));
  }
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    return fail(std::strerror(errno));
  }
  std::FILE* file = ::fdopen(fd, "rb");
  return file ? file : fail(std::strerror(errno));
}

namespace {

std::string ownerName(uid_t uid) {
  if (const passwd* entry = ::getpwuid(uid); entry && entry->pw_name) {
    return entry->pw_name;
  }
  return std::to_string(uid);
}

// Whose program holds the lock cannot be asked; whose file it is can, and
// tells a user why a shared folder's log is not theirs to write.
std::string heldReason(int fd) {
  struct stat info {};
  const bool othersFile = ::fstat(fd, &info) == 0 && info.st_uid != ::geteuid();
  return texts::en::heldByProgramOf(othersFile ? ownerName(info.st_uid) : std::string());
}

}  // namespace

int openNoFollow(const std::string& path, int flags) {
  flags |= O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != ENOENT) {
      return fd;
    }
    const int made = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
    if (made >= 0 || errno != EEXIST) {
      return made;
    }
  }
  return -1;
}

std::FILE* createExclusive(const std::string& path, std::string& error) {
  // No O_TRUNC here: a second instance must not wipe the log of the first
  // before it finds the lock taken.
  int fd = openNoFollow(path, O_WRONLY);
  if (fd < 0) {
    error = errno == ELOOP ? texts::en::kIsASymbolicLink : std::strerror(errno);
    return nullptr;
  }
  // Only a regular file can have two instances' lines interleaved in it, and
  // only it has contents to drop: a log sent to a device (/dev/null, a
  // terminal) is shared by whoever writes there and is left unlocked.
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? heldReason(fd) : std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (regular && ::ftruncate(fd, 0) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    error = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

bool removeFile(const std::string& path, std::string& error) {
  if (std::remove(path.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

long long fileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return -1;
  }
  return info.st_size;
}

bool heldByAnotherProgram(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    return false;
  }
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // drops the probe's lock with it
  return held;
}

const char kPathSeparators[] = "/";

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool looksWritableForUs(const std::string& path) {
  if (isSymbolicLink(path) || heldByAnotherProgram(path)) {
    return false;
  }
  if (::access(path.c_str(), F_OK) == 0) {
    return ::access(path.c_str(), W_OK) == 0;
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

bool isSymbolicLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  const bool firstThere = ::stat(a.c_str(), &first) == 0;
  const bool secondThere = ::stat(b.c_str(), &second) == 0;
  if (firstThere && secondThere) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  // Neither is there yet: one name for both means the second one opened
  // would be the file the first one made.
  const auto place = [](const std::string& path, std::error_code& error) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  };
  std::error_code firstError;
  std::error_code secondError;
  return !firstThere && !secondThere && place(a, firstError) == place(b, secondError) &&
         !firstError && !secondError;
}

}  // namespace kv
