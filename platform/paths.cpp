#include "platform/paths.h"

#include <filesystem>

namespace kv {

// Through char8_t both ways: the u8 forms are UTF-8 on every system.
std::filesystem::path fsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string absolutePath(const std::string& path) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(fsPath(path), error);
  if (error) {
    return path;
  }
  const std::u8string utf8 = absolute.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace kv
