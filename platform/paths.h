#pragma once
// Paths as the program holds them (UTF-8) and as the user should read them in
// a message.

#include <filesystem>
#include <string>

namespace kv {

// `path` (UTF-8) made absolute against the working directory; as given when
// that fails.
std::string absolutePath(const std::string& path);
// `utf8` for std::filesystem and the file streams, which read a narrow string
// in the system's code page on Windows.
std::filesystem::path fsPath(const std::string& utf8);

}  // namespace kv
