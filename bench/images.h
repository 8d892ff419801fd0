#pragma once
// The benchmark's images, made with srec_cat at run time in a scratch folder:
// an S0 header, S3 records of 32 data bytes, the S5/S6 count and an S7.

#include <cstdint>
#include <string>

namespace kvbench {

struct Image {
  std::string path;
  int64_t lines = 0;
  int64_t dataBytes = 0;
};

// `dataBytes` a multiple of 32.
bool makeImage(const std::string& dir, const std::string& name, int64_t dataBytes, Image& image,
               std::string& error);

// The data bytes that give an image of exactly `lines` lines (three of them are
// not data records).
inline int64_t dataBytesForLines(int64_t lines) {
  return (lines - 3) * 32;
}

}  // namespace kvbench
