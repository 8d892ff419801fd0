/*
 * Keeps the bytes a download writes in 4096-byte pages that are allocated on first touch, and
 * turns them back into S-record text. Each page pairs its bytes with presence bits, so a written
 * zero differs from a byte that was never written. The output walks the ordered page map upwards
 * and feeds the present bytes to a record writer, which cuts records at gaps and at 32-byte
 * boundaries.
 */
#include "sim/memory_image.h"

#include "image/srecord.h"

namespace kv::sim {
namespace {

constexpr uint32_t kRecordBytes = 32;

// Collects consecutive bytes into S3 lines.
class RecordWriter {
 public:
  explicit RecordWriter(std::string& out) : m_out(out) {}
  // Expects ascending addresses. Bytes at 0x1E to 0x21 give two records, 0x1E with two bytes and
  // 0x20 with two, because 0x20 is a multiple of 32.
  void put(uint32_t address, uint8_t byte) {
    const bool contiguous = !m_run.empty() && m_start + m_run.size() == address;
    if (!contiguous || address % kRecordBytes == 0) {
      flush();
      m_start = address;
    }
    m_run.push_back(byte);
  }
  void flush() {
    if (!m_run.empty()) {
      m_out += srec::formatSRecord(3, m_start, m_run);
      m_out += '\n';
      m_run.clear();
    }
  }

 private:
  std::string& m_out;
  uint32_t m_start = 0;
  std::vector<uint8_t> m_run;
};

}  // namespace

void MemoryImage::clear() {
  m_pages.clear();
  m_byteCount = 0;
}

void MemoryImage::write(uint32_t address, std::span<const uint8_t> data) {
  for (uint8_t byte : data) {
    std::unique_ptr<Page>& page = m_pages[address / kPageSize];
    if (!page) {
      page = std::make_unique<Page>();
    }
    const uint32_t offset = address % kPageSize;
    // A byte counts only on its first write, so overwriting or resending leaves the total right.
    if (!page->present[offset]) {
      page->present[offset] = true;
      ++m_byteCount;
    }
    page->bytes[offset] = byte;
    ++address;
  }
}

std::optional<uint8_t> MemoryImage::at(uint32_t address) const {
  const auto found = m_pages.find(address / kPageSize);
  const uint32_t offset = address % kPageSize;
  if (found == m_pages.end() || !found->second->present[offset]) {
    return std::nullopt;
  }
  return found->second->bytes[offset];
}

std::string MemoryImage::toSRecordFile(std::span<const uint8_t> header,
                                       std::optional<uint32_t> entry) const {
  std::string out;
  if (!header.empty()) {
    out += srec::formatSRecord(0, 0, header) + '\n';
  }
  RecordWriter writer(out);
  for (const auto& [number, page] : m_pages) {
    for (uint32_t offset = 0; offset < kPageSize; ++offset) {
      if (page->present[offset]) {
        writer.put(number * kPageSize + offset, page->bytes[offset]);
      }
    }
  }
  // The last run is still held in the writer; without this its bytes would be missing from the
  // file.
  writer.flush();
  out += srec::formatSRecord(7, entry.value_or(0), {}) + '\n';
  return out;
}

}  // namespace kv::sim
