// One device under two names on Windows: "COM3", "com3" and "\\.\COM3" open
// the same port. A path to a file is taken whole, so that two ways to write
// it meet.

#include <windows.h>

#include "platform/device_identity.h"
#include "platform/win32_text.h"

namespace kv {

std::string deviceIdentity(const std::string& port) {
  const std::string identity = windowsPortIdentity(port);
  if (!identity.starts_with("path:")) {
    return identity;
  }
  const std::wstring wide = kv::widen(port);
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0 || length == 0 || length >= size) {
    return identity;
  }
  full.resize(length);
  return windowsPortIdentity(kv::narrow(full));
}

std::string deviceInstance(const std::string& /*path*/) {
  return {};
}

}  // namespace kv
