/*
 * Reads a file in one stream copy and probes a path without opening it.
 */
#include "testkit/test_files.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace kvtest {

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool fileExists(const std::string& path) {
  struct stat info {};
  // stat would follow a dangling link and fail.
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace kvtest
