#pragma once
// Paths as the user should read them in a message.

#include <string>

namespace kv {

// `path` (UTF-8) made absolute against the working directory; as given when
// that fails.
std::string absolutePath(const std::string& path);

}  // namespace kv
