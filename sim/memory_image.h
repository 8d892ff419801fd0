#pragma once
// The device's flash as a sparse byte map: only what the image wrote exists,
// so images at high addresses cost no more than the bytes they carry.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::sim {

class MemoryImage {
 public:
  void clear();
  // Writing the same bytes again changes nothing, so a resent line is harmless.
  void write(uint32_t address, std::span<const uint8_t> data);
  std::optional<uint8_t> at(uint32_t address) const;
  size_t byteCount() const { return m_byteCount; }

  // The image as an S-record file: an S0 with `header` when it is not empty,
  // S3 records of at most 32 bytes that never cross a 32-byte boundary, and an
  // S7 with `entry` (0 when there is none). Lines end in LF.
  std::string toSRecordFile(std::span<const uint8_t> header, std::optional<uint32_t> entry) const;

 private:
  static constexpr uint32_t kPageSize = 4096;
  struct Page {
    std::array<uint8_t, kPageSize> bytes{};
    std::bitset<kPageSize> present;
  };

  std::map<uint32_t, std::unique_ptr<Page>> m_pages;  // keyed by page number
  size_t m_byteCount = 0;
};

}  // namespace kv::sim
