/*
 * Builds the S-record text in memory, from header to termination, then writes it out in one piece.
 */
#include "testkit/test_image.h"

#include <fstream>
#include <vector>

#include "image/srecord.h"

namespace kvtest {

std::string imageText(const TestImage& image) {
  using kv::srec::formatSRecord;
  std::string text;
  const auto put = [&](const std::string& line) { text += line + image.lineEnd; };
  if (!image.header.empty()) {
    const std::vector<uint8_t> header(image.header.begin(), image.header.end());
    put(formatSRecord(0, 0, header));
  }
  std::vector<uint8_t> data(image.recordBytes);
  for (int i = 0; i < image.records; ++i) {
    for (size_t j = 0; j < data.size(); ++j) {
      data[j] = image.byte(i, j);
    }
    // Records lie back to back: at 32 bytes each, record 2 starts at base + 64.
    const auto offset = static_cast<uint32_t>(image.recordBytes * static_cast<size_t>(i));
    put(formatSRecord(image.dataType, image.base + offset, data));
  }
  if (image.countRecord) {
    put(formatSRecord(5, static_cast<uint32_t>(image.records), {}));
  }
  // S1 data ends with S9, S2 with S8, S3 with S7.
  put(formatSRecord(10 - image.dataType, image.base, {}));
  return text;
}

bool writeImage(const std::string& path, const TestImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << imageText(image);
  // The flush brings buffered write errors into the result; a failed open shows too.
  return static_cast<bool>(out.flush());
}

}  // namespace kvtest
