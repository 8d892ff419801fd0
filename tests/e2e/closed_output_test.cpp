// A reader that goes away must not cut a device off half written: an updater
// whose stdout and stderr lead to a pipe nobody reads, and a batch killed in
// the middle of its devices' updates.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_fixture.h"

namespace kve2e {
namespace {

constexpr char kLoggedResult[] = "[KVUPLOADER-CLI] result: ";

size_t countOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Waits until `log` holds `text` `count` times; false when it did not within `limit`.
bool awaitInFile(const std::string& log, const std::string& text, size_t count,
                 milliseconds limit) {
  const auto end = kvtest::ChildClock::now() + limit;
  while (countOf(readFile(log), text) < count) {
    if (kvtest::ChildClock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  return true;
}

// A pipe whose reader has already gone: every write to it fails.
class DeadPipe {
 public:
  DeadPipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      ::close(fds[0]);
      m_write = fds[1];
    }
  }
  ~DeadPipe() {
    if (m_write >= 0) {
      ::close(m_write);
    }
  }
  int fd() const { return m_write; }

 private:
  int m_write = -1;
};

class ClosedOutput : public E2eTest {};

TEST_F(ClosedOutput, AnUpdateIntoAPipeWithoutReaderEndsAsItWouldAndLogsItsResult) {
  startDevice({});
  const std::string image = makeImage(100);
  DeadPipe pipe;
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "messages");
    const std::string record = path(json ? "json.jsonl" : "messages.jsonl");
    ChildSetup setup = cliSetup({"--port", "COM1", "--record", record, image}, "run");
    if (json) {
      setup.argv.push_back("--json");
    }
    setup.stdoutFd = pipe.fd();  // as `| true` leaves it
    ChildProcess cli;
    ASSERT_TRUE(cli.start(setup));
    EXPECT_EQ(cli.wait(milliseconds(60'000)), 0) << readFile(setup.stderrPath);
    EXPECT_TRUE(sameImage(image, flashedPath()));
    if (!json) {
      // The message went nowhere, so the log keeps the result.
      const std::string log = readFile(logPath());
      EXPECT_NE(log.find("[KVUPLOADER-CLI] stdout had no reader any more"), std::string::npos);
      EXPECT_NE(log.find(std::string(kLoggedResult) + "updated (1), 102 of 102 lines sent"),
                std::string::npos)
          << log;
      // The log stayed after the success, and the record says where.
      const std::string line = readFile(record);
      EXPECT_NE(line.find("\"resultName\":\"updated\""), std::string::npos) << line;
      EXPECT_NE(line.find("\"log\":\"" + logPath() + "\""), std::string::npos) << line;
      std::filesystem::remove(logPath());
      std::filesystem::remove(flashedPath());
    }
  }
}

// With its stdout and stderr in a dead pipe, Ctrl-C works as it does on a
// terminal: one goes on to the end, two stop and keep the log.
TEST_F(ClosedOutput, CtrlCsWithADeadPipeCountAsWithoutOne) {
  struct Case {
    int ctrlCs;
    int status;
    const char* logged;
  } cases[] = {{1, 0, "updated (1)"}, {2, 130, "stopped (6)"}};
  startDevice({"--baud", "115200", "--sector-size", "0"});
  const std::string image = makeImage(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ctrlCs);
    DeadPipe pipe;
    ChildSetup setup = cliSetup({"--port", "COM1", image}, "run");
    setup.stdoutFd = pipe.fd();
    setup.stderrFd = pipe.fd();
    ChildProcess cli;
    ASSERT_TRUE(cli.start(setup));
    ASSERT_TRUE(awaitInFile(logPath(), "****[SEND_DATA]****", 50, milliseconds(20'000)));
    for (int i = 0; i < c.ctrlCs; ++i) {
      cli.signal(SIGINT);
      std::this_thread::sleep_for(milliseconds(200));
    }
    EXPECT_EQ(cli.wait(milliseconds(60'000)), c.status);
    const std::string log = readFile(logPath());
    EXPECT_NE(log.find("stdout and stderr had no reader any more"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string(kLoggedResult) + c.logged), std::string::npos) << log;
    EXPECT_EQ(fileExists(flashedPath()), c.status == 0);
    std::filesystem::remove(logPath());
    std::filesystem::remove(flashedPath());
  }
}

// The batch's processes do not need it to finish: killed in the middle, it
// leaves every device to be written to its end and restarted, and each
// port's result in its log.
TEST_F(ClosedOutput, ABatchKilledMidwayLeavesEveryDeviceUpdated) {
  const std::vector<std::string> ports = {"COM1", "COM2", "COM3"};
  for (const std::string& port : ports) {
    startDevice({"--baud", "115200", "--sector-size", "0"}, port);
  }
  const std::string image = makeImage(1000);
  ChildProcess batch;
  ASSERT_TRUE(batch.start(
      cliSetup({"--port", "COM1", "--port", "COM2", "--port", "COM3", image}, "batch")));
  const auto logOf = [&](const std::string& port) {
    return path("KVuploader_Log." + port + ".txt");
  };
  for (const std::string& port : ports) {
    ASSERT_TRUE(awaitInFile(logOf(port), "****[SEND_DATA]****", 50, milliseconds(20'000))) << port;
  }
  batch.signal(SIGKILL);
  EXPECT_EQ(batch.wait(milliseconds(5000)), 128 + SIGKILL);
  for (const std::string& port : ports) {
    SCOPED_TRACE(port);
    // The result is the last thing written before the log is closed.
    ASSERT_TRUE(awaitInFile(logOf(port), "lines sent", 1, milliseconds(60'000)))
        << readFile(logOf(port)).substr(0, 2000);
    EXPECT_NE(readFile(logOf(port)).find(std::string(kLoggedResult) + "updated (1), 1002 of 1002"),
              std::string::npos);
    EXPECT_TRUE(sameImage(image, flashedPath(port)));
  }
}

}  // namespace
}  // namespace kve2e
