/*
 * Turns a line of text into a checked S-record, and a record's parts back into a line. Parsing has
 * two stages: checkShape settles the start, the type and the hex digits, then checkContents weighs
 * the decoded bytes. The order matters, because decoding and indexing rely on the earlier tests
 * without repeating them. The first failed test ends the parse with a fault and a text for the
 * user. Reading and writing share addressSize and recordChecksum, so they agree on field widths
 * and sum.
 */
#include "image/srecord.h"

#include <array>
#include <cstdio>
#include <string>

namespace kv::srec {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// Starts from a fresh result, so a refused line hands out no half-filled record.
ParseResult refuse(Fault fault, std::string description) {
  ParseResult result;
  result.fault = fault;
  result.description = std::move(description);
  return result;
}

std::string format(const char* pattern, long long a, long long b = 0) {
  std::array<char, 128> text{};
  std::snprintf(text.data(), text.size(), pattern, a, b);
  return text.data();
}

// The character at `i` as a user can find it in an editor: the invisible ones
// by name (a CR from a CR-only line end, a byte-order mark before the first
// record), the others as they are or in hex.
std::string characterAt(std::string_view line, size_t i) {
  if (line.substr(i, 3) == "\xEF\xBB\xBF") {
    return "a byte-order mark (BOM)";
  }
  // Unsigned, so that a byte such as 0xE9 prints as 0xE9 and not as a sign-extended negative
  // number.
  const auto c = static_cast<unsigned char>(line[i]);
  switch (c) {
    case '\r':
      return "CR";
    case '\t':
      return "TAB";
    case ' ':
      return "a space";
    case 0:
      return "NUL";
    default:
      break;
  }
  if (c > ' ' && c < 0x7F) {
    return std::string("'") + static_cast<char>(c) + "'";
  }
  std::array<char, 8> hex{};
  std::snprintf(hex.data(), hex.size(), "0x%02X", c);
  return hex.data();
}

// The checks that need nothing but the characters of the line.
ParseResult checkShape(std::string_view line) {
  if (line.size() > kMaxLineLength) {
    return refuse(Fault::tooLong, format("%lld characters, at most %lld fit a record",
                                         static_cast<long long>(line.size()),
                                         static_cast<long long>(kMaxLineLength)));
  }
  if (line.empty()) {
    return refuse(Fault::badStart, "the line does not begin with 'S'");
  }
  if (line[0] != 'S') {
    return refuse(Fault::badStart, "the line begins with " + characterAt(line, 0) + ", not 'S'");
  }
  if (line.size() < 2) {
    return refuse(Fault::badType, "the record type is missing");
  }
  // hexValue gives -1 for a non-digit and 10 to 15 for a letter; addressSize answers 0 to both, as
  // it does to S4. A type that passes is therefore a decimal digit, and parseSRecord may subtract
  // '0' from it.
  if (addressSize(hexValue(line[1])) == 0) {
    return refuse(Fault::badType, "unknown record type " + characterAt(line, 1));
  }
  for (size_t i = 2; i < line.size(); ++i) {
    if (hexValue(line[i]) < 0) {
      return refuse(Fault::badHex, format("character %lld is ", static_cast<long long>(i + 1)) +
                                       characterAt(line, i) + ", not a hex digit");
    }
  }
  if (line.size() % 2 != 0) {
    return refuse(Fault::badLength, "odd number of hex digits");
  }
  return {};
}

// Checks count, field sizes and checksum of a line whose shape is right;
// `bytes` holds the count byte and everything after it.
ParseResult checkContents(int type, const std::vector<uint8_t>& bytes) {
  // Needs at least the count byte, or the subtraction wraps; parseSRecord sees to that.
  const size_t counted = bytes.size() - 1;
  const auto addrSize = static_cast<size_t>(addressSize(type));
  if (bytes[0] != counted) {
    return refuse(Fault::countMismatch, format("the count byte says %lld bytes, %lld follow",
                                               bytes[0], static_cast<long long>(counted)));
  }
  // Room for the address and the checksum: an S3 needs 4 + 1 = 5. The indexing and the data range
  // below rely on it.
  if (counted < addrSize + 1) {
    return refuse(Fault::badLength, format("%lld bytes are too few for an S%lld record",
                                           static_cast<long long>(counted), type));
  }
  ParseResult result;
  Record& record = result.record;
  record.type = type;
  for (size_t i = 0; i < addrSize; ++i) {
    record.address = (record.address << 8) | bytes[1 + i];
  }
  record.data.assign(bytes.begin() + 1 + static_cast<std::ptrdiff_t>(addrSize), bytes.end() - 1);
  if (type >= 5 && !record.data.empty()) {
    return refuse(Fault::badLength, format("an S%lld record carries no data", type));
  }
  // Added in 64 bits, as 32 would wrap: 16 bytes at 0xFFFFFFF0 end exactly at the top and pass, 17
  // do not.
  if (uint64_t{record.address} + record.data.size() > (uint64_t{1} << 32)) {
    return refuse(Fault::badLength, "the data runs past the end of the address space");
  }
  const uint8_t expected = recordChecksum(type, record.address, record.data);
  if (bytes.back() != expected) {
    return refuse(Fault::checksum, format("the record says 0x%02llX, its bytes add up to 0x%02llX",
                                          bytes.back(), expected));
  }
  return result;
}

}  // namespace

ParseResult parseSRecord(std::string_view line) {
  ParseResult shape = checkShape(line);
  if (!shape.ok()) {
    return shape;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(line.size() / 2);
  for (size_t i = 2; i + 1 < line.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(hexValue(line[i]) << 4 | hexValue(line[i + 1])));
  }
  const int type = line[1] - '0';
  // A bare "S1" has no digits to object to and passes checkShape, so it is caught here.
  if (bytes.empty()) {
    return refuse(Fault::badLength, "the count byte is missing");
  }
  return checkContents(type, bytes);
}

const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::none:
      return "none";
    case Fault::tooLong:
      return "too long";
    case Fault::badStart:
      return "bad start";
    case Fault::badType:
      return "bad type";
    case Fault::badHex:
      return "bad hex";
    case Fault::badLength:
      return "bad length";
    case Fault::countMismatch:
      return "count mismatch";
    case Fault::checksum:
      return "checksum";
  }
  return "unknown";
}

int addressSize(int type) {
  // Indexed by type; the 0 for S4 makes it as unknown as a type outside the table.
  static constexpr std::array<int, 10> kSizes{2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
  if (type < 0 || type >= static_cast<int>(kSizes.size())) {
    return 0;
  }
  return kSizes[static_cast<size_t>(type)];
}

// The ones' complement of the low byte of the sum over count, address and data; the count is
// rebuilt from the sizes, plus 1 for the checksum itself. S1 at 0x1234 with the byte 0x56: 0x04 +
// 0x34 + 0x12 + 0x56 = 0xA0, so 0x5F.
uint8_t recordChecksum(int type, uint32_t address, std::span<const uint8_t> data) {
  const int addrSize = addressSize(type);
  unsigned sum = static_cast<unsigned>(addrSize) + static_cast<unsigned>(data.size()) + 1;
  for (int i = 0; i < addrSize; ++i) {
    sum += (address >> (8 * i)) & 0xFF;
  }
  for (uint8_t byte : data) {
    sum += byte;
  }
  return static_cast<uint8_t>(~sum & 0xFF);
}

// Checks nothing itself: the caller passes a known type and keeps the count within one byte, which
// for an S3 means at most 250 data bytes (4 + 250 + 1 = 255).
std::string formatSRecord(int type, uint32_t address, std::span<const uint8_t> data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const int addrSize = addressSize(type);
  std::string line;
  line.reserve(4 + 2 * (static_cast<size_t>(addrSize) + data.size() + 1));
  auto putByte = [&line](unsigned byte) {
    line.push_back(kDigits[(byte >> 4) & 0xF]);
    line.push_back(kDigits[byte & 0xF]);
  };
  line.push_back('S');
  line.push_back(static_cast<char>('0' + type));
  putByte(static_cast<unsigned>(addrSize) + static_cast<unsigned>(data.size()) + 1);
  for (int i = addrSize - 1; i >= 0; --i) {
    // Most significant byte first. putByte uses only the low 8 bits, so the higher address bits
    // left by the shift do no harm.
    putByte(address >> (8 * i));
  }
  for (uint8_t byte : data) {
    putByte(byte);
  }
  putByte(recordChecksum(type, address, data));
  return line;
}

}  // namespace kv::srec
