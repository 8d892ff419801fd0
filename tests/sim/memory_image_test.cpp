/*
 * Checks a sparse memory image through its S-record text as well as its bytes. The tests write
 * runs at chosen addresses, turn the image into a file, and parse that text back into records,
 * which in one case fill a second image to be compared byte by byte. The addresses sit on the
 * awkward spots: a page boundary, the middle of a record and the top of the 32-bit range.
 */
#include "sim/memory_image.h"

#include <gtest/gtest.h>

#include <sstream>

#include "image/srecord.h"

namespace {

using kv::sim::MemoryImage;

std::vector<kv::srec::Record> parseFile(const std::string& text) {
  std::vector<kv::srec::Record> records;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    kv::srec::ParseResult result = kv::srec::parseSRecord(line);
    EXPECT_TRUE(result.ok()) << line << ": " << result.description;
    records.push_back(result.record);
  }
  return records;
}

TEST(MemoryImage, RewritingTheSameBytesChangesNothing) {
  MemoryImage image;
  const std::vector<uint8_t> bytes = {1, 2, 3};
  image.write(0x4000FFFF, bytes);  // across a page boundary
  const std::string before = image.toSRecordFile({}, 0);
  image.write(0x4000FFFF, bytes);
  EXPECT_EQ(image.byteCount(), 3u);
  EXPECT_EQ(image.toSRecordFile({}, 0), before);
  EXPECT_EQ(image.at(0x40010001), 3);
  EXPECT_FALSE(image.at(0x40010002).has_value());
}

TEST(MemoryImage, FileHoldsEveryByteInAlignedRecordsOfAtMost32) {
  MemoryImage image;
  std::vector<uint8_t> run(100);
  for (size_t i = 0; i < run.size(); ++i) {
    run[i] = static_cast<uint8_t>(i);
  }
  image.write(0x1010, run);                           // starts mid-record
  image.write(0xFFFFFFF0, std::span(run).first(16));  // up to the last address
  const std::vector<uint8_t> header = {'k', 'v'};
  const std::vector<kv::srec::Record> records = parseFile(image.toSRecordFile(header, 0x8000));

  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records.front().type, 0);
  EXPECT_EQ(records.front().data, header);
  EXPECT_EQ(records.back().type, 7);
  EXPECT_EQ(records.back().address, 0x8000u);
  MemoryImage reread;
  for (const kv::srec::Record& record : records) {
    if (record.type != 3) {
      continue;
    }
    EXPECT_LE(record.data.size(), 32u);
    // First and last byte must share one 32-byte block: the run at 0x1010 may fill only 0x1010 to
    // 0x101F before a new record starts at 0x1020. The -1 keeps a record that ends exactly on a
    // block's edge within its own block.
    EXPECT_EQ(record.address / 32, (record.address + record.data.size() - 1) / 32);
    reread.write(record.address, record.data);
  }
  EXPECT_EQ(reread.byteCount(), 116u);
  for (uint32_t i = 0; i < run.size(); ++i) {
    EXPECT_EQ(reread.at(0x1010 + i), run[i]);
  }
  EXPECT_EQ(reread.at(0xFFFFFFFF), 15);
}

TEST(MemoryImage, EmptyImageIsJustTheEndRecord) {
  // Count 05 covers four address bytes and the checksum; FA is the complement of 05. An empty
  // header yields no S0 record, and no start address yields 0.
  EXPECT_EQ(MemoryImage().toSRecordFile({}, std::nullopt), "S70500000000FA\n");
}

}  // namespace
