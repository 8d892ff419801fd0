// One device under two names on POSIX: a COMn entry and the device it leads
// to, or two links to one device, share the device's number.

#include <sys/stat.h>

#include <filesystem>

#include "platform/device_identity.h"
#include "platform/serial_port.h"

namespace kv {

std::string deviceIdentity(const std::string& port) {
  const std::string resolved = kv::resolvePortName(port);
  if (resolved.empty()) {
    return "name:" + port;
  }
  struct stat info {};
  if (::stat(resolved.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) {
    return "char:" + std::to_string(info.st_rdev);
  }
  std::error_code error;
  const std::filesystem::path real = std::filesystem::weakly_canonical(resolved, error);
  return "path:" + (error ? resolved : real.string());
}

std::string deviceInstance(const std::string& path) {
  // As many links as the system itself follows before it gives up.
  constexpr int kMostLinks = 40;
  std::filesystem::path at = path;
  std::string instance;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      break;
    }
    // A freed inode number comes back at once on some filesystems: the
    // change time, set when the node or link was made, tells them apart.
    instance += (instance.empty() ? "" : ",") + std::to_string(info.st_ino) + "@" +
                std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
    if (!S_ISLNK(info.st_mode)) {
      break;
    }
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(at, error);
    if (error) {
      break;
    }
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return instance;
}

}  // namespace kv
