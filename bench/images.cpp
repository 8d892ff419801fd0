/*
 * Has srec_cat generate an S-record file as a child process, then reads the file back to count its
 * lines, so that the count in Image comes from the output and not from arithmetic on `dataBytes`.
 */
#include "bench/images.h"

#include <cstdio>

#include "bench/processes.h"

namespace kvbench {
namespace {

// Counts newline bytes in binary mode, so CR LF ends count once; -1 if the file does not open.
int64_t countLines(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    return -1;
  }
  int64_t lines = 0;
  char buffer[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    for (size_t i = 0; i < n; ++i) {
      lines += buffer[i] == '\n';
    }
  }
  std::fclose(file);
  return lines;
}

}  // namespace

bool makeImage(const std::string& dir, const std::string& name, int64_t dataBytes, Image& image,
               std::string& error) {
  image.path = dir + "/" + name;
  image.dataBytes = dataBytes;
  char end[32];
  // The range's end is exclusive: 262144 bytes give 0x40000, which makes 8192 records of 32 bytes.
  std::snprintf(end, sizeof end, "0x%llX", static_cast<unsigned long long>(dataBytes));
  ChildSetup spawn{{"/usr/bin/env", "srec_cat", "-generate", "0", end, "-repeat-string",
                    "KVuploader bench", "-header", "KVuploader bench", "-execution-start-address",
                    "0", "-o", image.path, "-Motorola", "-address-length=4", "-obs=32"},
                   {},
                   {},
                   {},
                   dir + "/srec_cat.err"};
  ChildProcess child;
  if (!child.start(spawn) || child.wait().status != 0) {
    error = "srec_cat failed to make " + image.path + ": " + readFile(spawn.stderrPath);
    return false;
  }
  image.lines = countLines(image.path);
  // Rejects both the -1 of an unopened file and the 0 of an empty one.
  return image.lines > 0;
}

}  // namespace kvbench
