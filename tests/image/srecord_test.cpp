/*
 * Checks the S-record parser and writer of kv::srec. parseSRecord turns a line into type, address
 * and data or into a named fault, and formatSRecord goes the other way. The lines of kGood are run
 * through both, while kBad goes to the parser alone. The byte count of a line covers all that
 * follows it, checksum included; the checksum is the complement of the low byte of the sum of
 * count, address and data.
 */
#include "image/srecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kv::srec::Fault;
using kv::srec::parseSRecord;

// The 32 data bytes of the long S2 and S3 lines: 1, 2, 3 over and over, ending in 1, 2, as index
// 31 gives 1 + 31 % 3 = 2.
std::vector<uint8_t> pattern123(size_t length) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < length; ++i) {
    bytes.push_back(static_cast<uint8_t>(1 + i % 3));
  }
  return bytes;
}

// Must stay above kGood, which copies it: globals of one file are initialised in order. Its 12
// bytes make the S0 count 2 + 12 + 1 = 0x0F.
const std::vector<uint8_t> kHello = {'h', 'e', 'l', 'l', 'o', ' ', ' ', ' ', ' ', ' ', 0, 0};
const std::vector<uint8_t> kSixteen = {0x0A, 0x0A, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct GoodCase {
  const char* line;
  int type;
  // S5 and S6 lines carry a record count here (8 in the table), not an address.
  uint32_t address;
  std::vector<uint8_t> data;
};

// Lines as other tools write them, so that the checksum rule is not checked
// against itself.
const GoodCase kGood[] = {
    {"S00F000068656C6C6F202020202000003C", 0, 0x0000, kHello},
    {"S1137AF00A0A0D0000000000000000000000000061", 1, 0x7AF0, kSixteen},
    {"S1137af00a0a0d0000000000000000000000000061", 1, 0x7AF0, kSixteen},
    {"S22401000001020301020301020301020301020301020301020301020301020301020301029B", 2, 0x010000,
     pattern123(32)},
    {"S3250100000001020301020301020301020301020301020301020301020301020301020301029A", 3,
     0x01000000, pattern123(32)},
    {"S306FFFFFFFF01FC", 3, 0xFFFFFFFF, {1}},  // the very last byte
    {"S5030008F4", 5, 8, {}},
    {"S604000008F3", 6, 8, {}},
    {"S70500000000FA", 7, 0, {}},
    {"S804000000FB", 8, 0, {}},
    {"S9031234B6", 9, 0x1234, {}},
};

TEST(SRecordParse, AcceptsEveryRecordType) {
  for (const GoodCase& good : kGood) {
    SCOPED_TRACE(good.line);
    const kv::srec::ParseResult result = parseSRecord(good.line);
    // Ends the whole test at the first refused line, since the record's fields mean nothing then.
    ASSERT_TRUE(result.ok()) << result.description;
    EXPECT_EQ(result.record.type, good.type);
    EXPECT_EQ(result.record.address, good.address);
    EXPECT_EQ(result.record.data, good.data);
    EXPECT_TRUE(result.description.empty());
  }
}

struct BadCase {
  // Owns its text, unlike GoodCase::line, because the first row is joined together at run time.
  std::string line;
  Fault fault;
};

// Some rows break several rules, so the table also fixes which fault wins. S9040000FC has three
// bytes after a count of 4 and a wrong sum too (04 calls for FB), yet countMismatch is expected;
// S307FFFFFFFF010200 also has a wrong sum, but its second data byte would lie past the last
// address, so badLength comes first.
const BadCase kBad[] = {
    {"S1" + std::string(600, '0'), Fault::tooLong},
    {"", Fault::badStart},
    {"X9030000FC", Fault::badStart},
    {" S9030000FC", Fault::badStart},
    {"s9030000FC", Fault::badStart},
    {"S", Fault::badType},
    {"S4030000FC", Fault::badType},
    {"SX030000FC", Fault::badType},
    {"S9030000FG", Fault::badHex},
    {"S9030000FC ", Fault::badHex},
    {"S9030000FC\r", Fault::badHex},
    {"S9030000F", Fault::badLength},
    {"S9", Fault::badLength},
    {"S9020000", Fault::badLength},            // count agrees, but no room for a checksum
    {"S10200FD", Fault::badLength},            // address cut short
    {"S9040000AA51", Fault::badLength},        // data on a record that has none
    {"S307FFFFFFFF010200", Fault::badLength},  // runs past 0xFFFFFFFF
    {"S9040000FC", Fault::countMismatch},
    {"S9020000FC", Fault::countMismatch},
    {"S1FF0000000102FB", Fault::countMismatch},
    {"S9030000FD", Fault::checksum},
    {"S1137AF00A0A0D0000000000000000000000000062", Fault::checksum},
};

TEST(SRecordParse, NamesTheFaultOfEveryBadLine) {
  for (const BadCase& bad : kBad) {
    SCOPED_TRACE(bad.line);
    const kv::srec::ParseResult result = parseSRecord(bad.line);
    EXPECT_EQ(result.fault, bad.fault)
        << kv::srec::faultName(result.fault) << ": " << result.description;
    EXPECT_FALSE(result.description.empty());
  }
}

// The fault's name comes before its description ("checksum: ..."): the
// description gives both sums without naming the checksum again.
TEST(SRecordParse, AChecksumFaultGivesTheRecordsSumAndTheBytesSum) {
  const kv::srec::ParseResult result = parseSRecord("S9030000FD");
  ASSERT_EQ(result.fault, Fault::checksum);
  // The bytes 03 00 00 sum to 0x03, whose complement is 0xFC: the second figure is the checksum
  // expected, not the plain sum.
  EXPECT_EQ(result.description, "the record says 0xFD, its bytes add up to 0xFC");
}

TEST(SRecordParse, LongestPossibleRecordIsAccepted) {
  // The count is one byte, so at most 255 bytes follow it: 2 of address, 252 of data, 1 of
  // checksum. The line is then 4 + 2 * 255 = 514 characters.
  const std::vector<uint8_t> data(255 - 2 - 1, 0xA5);
  const std::string line = kv::srec::formatSRecord(1, 0x1234, data);
  ASSERT_EQ(line.size(), kv::srec::kMaxLineLength);
  const kv::srec::ParseResult result = parseSRecord(line);
  ASSERT_TRUE(result.ok()) << result.description;
  EXPECT_EQ(result.record.data, data);
  EXPECT_EQ(parseSRecord(line + "00").fault, Fault::tooLong);
}

// The checksum exists for this: a byte that changed on the line.
TEST(SRecordParse, EverySingleDigitChangeIsCaught) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::string good = "S1137AF00A0A0D0000000000000000000000000061";
  // Starts after "S1" because the type digit is not part of the sum: as S2 the same bytes would
  // still add up, with one data byte read as address. Any later digit changes its byte by less
  // than 256, so the low byte of the sum cannot stay the same.
  for (size_t at = 2; at < good.size(); ++at) {
    // The string_view leaves out the array's closing zero, which a loop over kDigits itself would
    // try as a digit.
    for (const char digit : std::string_view(kDigits)) {
      if (digit == good[at]) {
        continue;
      }
      std::string changed = good;
      changed[at] = digit;
      EXPECT_FALSE(parseSRecord(changed).ok()) << changed;
    }
  }
}

TEST(SRecordFormat, WritesWhatOtherToolsWrite) {
  for (const GoodCase& good : kGood) {
    if (std::string(good.line).find_first_of("abcdef") != std::string::npos) {
      continue;  // we write upper case only
    }
    EXPECT_EQ(kv::srec::formatSRecord(good.type, good.address, good.data), good.line);
  }
}

}  // namespace
