#pragma once
// Motorola S-record lines: parsing with a precise reason for every refusal, and
// formatting. Shared by the simulated device and the updater's image check, so
// it depends on nothing but the standard library and never prints.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::srec {

// Why a line is not a valid record, in the order the checks run.
enum class Fault : uint8_t {
  none,
  tooLong,        // longer than any record can be (255 counted bytes)
  badStart,       // empty, or the first character is not 'S'
  badType,        // the type is not one of 0-3, 5-9
  badHex,         // a character after the type that is not a hex digit
  badLength,      // odd digit count, too short for the type, data where none belongs,
                  // or data that runs past the end of the 32-bit address space
  countMismatch,  // the count byte disagrees with the number of bytes after it
  checksum,       // well formed, but the checksum byte is wrong
};

struct Record {
  int type = 0;
  // S5/S6: the record count; S7-S9: the execution start address.
  uint32_t address = 0;
  std::vector<uint8_t> data;
};

struct ParseResult {
  Fault fault = Fault::none;
  Record record;            // meaningful only when ok()
  std::string description;  // the reason for a refusal; empty when ok()
  bool ok() const { return fault == Fault::none; }
};

// 'S', the type, and 255 counted bytes as hex.
constexpr size_t kMaxLineLength = 2 + 2 * 255 + 2;

// Parses one line given without its line end (no CR, no LF).
ParseResult parseSRecord(std::string_view line);

// Short, stable name of a fault ("checksum"), for messages and test output.
const char* faultName(Fault fault);

// Size of the address field of a record type, 0 for an unknown type.
int addressSize(int type);
inline bool isDataRecord(int type) {
  return type >= 1 && type <= 3;
}
inline bool isTerminationRecord(int type) {
  return type >= 7 && type <= 9;
}

// Checksum as the record carries it: the ones' complement of the low byte of
// the sum of the count, address and data bytes.
uint8_t recordChecksum(int type, uint32_t address, std::span<const uint8_t> data);

// The line of a record without its line end; `data` is at most what fits the
// count byte (255 minus address and checksum).
std::string formatSRecord(int type, uint32_t address, std::span<const uint8_t> data);

}  // namespace kv::srec
