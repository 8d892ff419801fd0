#pragma once
// What the update record says of an image: its size and SHA-256 over the
// file's bytes as they are, the S0 header's text, the range of addresses its
// data records fill and its line count. One reading of the file.

#include <cstdint>
#include <optional>
#include <string>

namespace kv::image {

struct ImageFacts {
  uint64_t size = 0;
  std::string sha256;                    // lower-case hex
  std::string header;                    // the first S0 record's data as text; empty without one
  std::optional<uint32_t> firstAddress;  // of the data records; none without any
  std::optional<uint32_t> lastAddress;   // the last byte they fill
  int64_t lines = 0;
  std::string error;  // why the file could not be read whole; the rest is then partial
};

ImageFacts readImageFacts(const std::string& path);

}  // namespace kv::image
