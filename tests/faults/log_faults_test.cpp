// The log failing: its folder not writable, its disk full. A log that cannot
// be created stops the start before anything is sent; a log that fills up
// never changes the outcome of the update, and the user is told that it is
// incomplete.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "testkit/child_process.h"
#include "tests/faults/fault_fixture.h"
#include "texts/ja.h"

namespace kvfaults {
namespace {

using kve2e::fileExists;
using kve2e::readFile;

constexpr char kLogStart[] = "****[LOG START]****\r\n";

std::string cannotCreateLog(const std::string& log, const std::string& reason) {
  return std::string(texts::ja::kLogNotCreated) + "\ncannot create the log " + log + ": " + reason +
         "\n";
}

TEST_F(FaultTest, LogFolderNotWritableForTheUserStopsTheStart) {
  std::vector<std::string> prefix;
  std::string why;
  if (!unprivileged(prefix, why)) {
    GTEST_SKIP() << why;
  }
  std::filesystem::permissions(m_dir, std::filesystem::perms(0755));
  startTracedDevice({});
  makeImage(2);
  // Named: no other place is tried (without --log it would go to the
  // user's own folder, as written_files_test.cpp shows).
  const TimedRun run =
      this->run({"--port", "COM1", "--log", "KVuploader_Log.txt", "image.mot"}, 60, prefix);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, cannotCreateLog("KVuploader_Log.txt", "Permission denied"));
  EXPECT_EQ(deviceReceived(), "");
}

// Root too is stopped by a read-only file system.
TEST_F(FaultTest, LogFolderOnAReadOnlyMountStopsTheStart) {
  std::filesystem::create_directory(path("ro"));
  std::string why;
  if (!mountTmpfs(path("ro"), "size=64k", true, why)) {
    GTEST_SKIP() << why;
  }
  startTracedDevice({});
  const TimedRun run = this->run({"--port", "COM1", "--log", "ro/log.txt", makeImage(2)});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, cannotCreateLog("ro/log.txt", "Read-only file system"));
  EXPECT_EQ(deviceReceived(), "");
}

// A log that takes no byte at all: /dev/full, or a device of the same kind
// of our own when we may make one (a successful update removes its log).
std::string fullDevice(const std::string& dir) {
  const std::string node = dir + "/full";
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    return node;
  }
  return "/dev/full";
}

struct DiskFull {
  const char* name;
  std::vector<std::string> device;  // kvsim's fault options
  int status;
};

void PrintTo(const DiskFull& c, std::ostream* out) {
  *out << c.name;
}

class LogDeviceFull : public FaultTest, public testing::WithParamInterface<DiskFull> {};

TEST_P(LogDeviceFull, UpdateEndsAsTheDeviceDecidesAndSaysTheLogFailed) {
  const DiskFull& c = GetParam();
  const std::string log = fullDevice(m_dir);
  startTracedDevice(c.device);
  const std::string image = makeImage(4);
  const TimedRun run = this->run({"--port", "COM1", "--log", log, image});
  EXPECT_EQ(run.status, c.status);
  EXPECT_NE(run.err.find(logWriteFailure(log, "No space left on device")), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, c.status == 0 ? std::string(resultMessage(1)) + "\n" : "");
  EXPECT_EQ(fileExists(flashedPath()), c.status == 0);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LogDeviceFull,
                         testing::Values(DiskFull{"Success", {}, 0},
                                         DiskFull{"SumError", {"--sum-error-at", "3"}, 13}));

// The log is the user's name for where the trace goes; when that is a device,
// a successful update must not take the device away.
TEST_F(FaultTest, LogOnADeviceIsNotRemovedAfterASuccess) {
  const std::string log = path("null");
  if (::mknod(log.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here (needs root): " << std::strerror(errno);
  }
  startTracedDevice({});
  const std::string image = makeImage(2);
  const TimedRun run = this->run({"--port", "COM1", "--log", log, image});
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat info {};
  EXPECT_EQ(::lstat(log.c_str(), &info), 0) << "the update removed " << log;
}

// A small disk that fills up in the middle of the transfer.
class LogDiskFillsUp : public FaultTest, public testing::WithParamInterface<DiskFull> {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    std::filesystem::create_directory(path("small"));
    std::string why;
    if (!mountTmpfs(path("small"), "size=16k", false, why)) {
      GTEST_SKIP() << why;
    }
  }
};

TEST_P(LogDiskFillsUp, UpdateEndsAsTheDeviceDecidesAndSaysTheLogFailed) {
  const DiskFull& c = GetParam();
  startTracedDevice(c.device);
  const std::string image = makeImage(300);  // a log of about 60 KiB
  const TimedRun run = this->run({"--port", "COM1", "--log", "small/log.txt", image});
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find(logWriteFailure("small/log.txt", "No space left on device")),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, c.status == 0 ? std::string(resultMessage(1)) + "\n" : "");
  EXPECT_EQ(fileExists(flashedPath()), c.status == 0);
  if (c.status == 0) {
    EXPECT_FALSE(fileExists(path("small/log.txt")));
    return;
  }
  // What fitted is the beginning of the log.
  const std::string kept = readFile(path("small/log.txt"));
  EXPECT_EQ(kept.rfind(kLogStart, 0), 0u);
  EXPECT_LE(kept.size(), 16u * 1024);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LogDiskFillsUp,
                         testing::Values(DiskFull{"Success", {"--sector-size", "0"}, 0},
                                         DiskFull{"DownloadError",
                                                  {"--sector-size", "0", "--download-error",
                                                   "--verdict-delay-ms", "700"},
                                                  15}));

}  // namespace
}  // namespace kvfaults
