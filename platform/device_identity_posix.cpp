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

}  // namespace kv
