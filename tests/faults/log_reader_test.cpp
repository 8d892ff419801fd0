// The matrix's oracle: a log written by the engine reads back as the bytes
// of each read, and a chunk the log lacks, or holds out of order, is found.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log_markers.h"
#include "engine/update_log.h"
#include "testkit/test_files.h"
#include "tests/faults/log_reader.h"

namespace kvfaults {
namespace {

TEST(LogReader, ReadsBackTheBytesOfEveryReadAsTheDeviceSentThem) {
  const std::string path = testing::TempDir() + "kv-log-reader.txt";
  UpdateLog log;
  ASSERT_TRUE(log.create(path));
  log.write(logmark::kLogStart);
  log.write(logmark::kSendData);
  log.writeText("S0030000FC\r\n");
  log.write(logmark::kReceiveRcvbuf);
  log.writeText("Sect Erase\r\n");
  log.write(logmark::kReceiveChkbuf);
  log.writeText("Sect Erase\r\n");
  log.write(logmark::kSectErase);
  log.write(logmark::kReceiveRcvbuf);
  log.writeText("\rx~#.\n\n");
  log.write(logmark::kWait1Sec);
  log.write(logmark::kReceiveRcvbuf2);
  log.writeText("DOWNLOAD ERROR\r\n");
  log.close();

  const std::vector<LogEntry> entries = readLogEntries(kvtest::readFile(path));
  std::filesystem::remove(path);
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[0].marker, logmark::kLogStart);
  EXPECT_EQ(entries[1].data, "S0030000FC\r\n");
  EXPECT_EQ(entries[4].marker, logmark::kSectErase);
  EXPECT_EQ(entries[4].data, "");
  const std::string received = receivedBytes(entries);
  EXPECT_EQ(received, "Sect Erase\r\n\rx~#.\n\nDOWNLOAD ERROR\r\n");

  EXPECT_EQ(firstChunkMissing(received, {"Sect Erase\r\n", "\rx~#.", "\n\nDOWNLOAD"}), -1);
  EXPECT_EQ(firstChunkMissing(received, {"Sect Erase\r\n", "OK\r\n"}), 1);
  // Both are there, but not in this order.
  EXPECT_EQ(firstChunkMissing(received, {"DOWNLOAD ERROR", "Sect Erase"}), 1);
}

TEST(LogReader, ChunksComeFromTheSentLinesOfTheTrace) {
  EXPECT_EQ(sentChunks("R 61740D\nS 4F4B0D0A\nR 2E\nS 2E\n"),
            (std::vector<std::string>{"OK\r\n", "."}));
}

}  // namespace
}  // namespace kvfaults
