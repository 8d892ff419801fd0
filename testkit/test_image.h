#pragma once
// Images for the tests and the benchmark, written through the record writer
// of the image library, so that every checksum is right.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvtest {

struct TestImage {
  std::string header;  // the text of an S0 record first; none when empty
  int dataType = 3;    // S1, S2 or S3; the termination record belongs to it
  uint32_t base = 0;   // address of the first data record and of the termination
  int records = 0;     // data records
  size_t recordBytes = 32;
  bool countRecord = false;  // an S5 with the number of data records
  const char* lineEnd = "\n";
  // Data byte `index` of record `record`.
  uint8_t (*byte)(int record, size_t index) = [](int record, size_t index) {
    return static_cast<uint8_t>(record * 31 + static_cast<int>(index) * 7);
  };
};

std::string imageText(const TestImage& image);
// False when the file cannot be written.
bool writeImage(const std::string& path, const TestImage& image);

}  // namespace kvtest
