#pragma once
// Files the programs under test leave behind, read back whole.

#include <string>

namespace kvtest {

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
// True for anything at `path`, a dangling link included.
bool fileExists(const std::string& path);

}  // namespace kvtest
