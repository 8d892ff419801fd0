#include "paths.h"

#include <filesystem>

namespace kv {

std::string absolutePath(const std::string& path) {
  // Paths are UTF-8 throughout; std::filesystem reads a narrow string in the
  // system's code page on Windows, so go through char8_t both ways.
  std::error_code error;
  const auto absolute = std::filesystem::absolute(
      std::filesystem::path(std::u8string(path.begin(), path.end())), error);
  if (error) {
    return path;
  }
  const std::u8string utf8 = absolute.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace kv
