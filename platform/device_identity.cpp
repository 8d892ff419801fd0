// Windows' naming rule, on every system: the tests check it everywhere.

#include <algorithm>

#include "platform/device_identity.h"

namespace kv {

std::string windowsPortIdentity(std::string_view port) {
  std::string name(port);
  std::replace(name.begin(), name.end(), '/', '\\');
  // Device names and paths are the same in any case; upper case for both.
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  for (const std::string_view prefix : {"\\\\.\\", "\\\\?\\"}) {
    if (name.starts_with(prefix)) {
      return "device:" + name.substr(prefix.size());
    }
  }
  // A bare name is a device's, as when the port is opened.
  return (name.find('\\') == std::string::npos ? "device:" : "path:") + name;
}

}  // namespace kv
