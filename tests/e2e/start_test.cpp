// Updates that end before the transfer: no image, no port, no answer.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "tests/e2e/e2e_fixture.h"
#include "texts/ja.h"

namespace kve2e {
namespace {

// Starts the updater in ways that must fail before any line of the image is sent, and checks the
// exit status, the text on stderr and whether a log was left. Status 1 stands for wrong usage, 2
// for an image or log file that cannot be used, and 3 for a port that cannot be opened. Whether
// the log exists shows how far the start came: a port failure keeps it, a usage error or a missing
// image creates none. The expected headlines come from the program's own message sources, so only
// the details after them are spelled out here.
std::string startMessage(StartOutcome outcome) {
  return std::string(startFailureMessage(outcome)) + "\n";
}

TEST_F(E2eTest, MissingImageExits2WithoutALog) {
  // A device is ready on COM1, so the image is the only thing wrong.
  startDevice({});
  const CliRun run = runCli({"--port", "COM1", "missing.mot"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // The headline names the file at fault: a file was chosen, it cannot be read.
  EXPECT_EQ(run.err, std::string(texts::ja::kImageNotRead) +
                         "\ncannot read the image missing.mot: No such file or directory\n");
  EXPECT_FALSE(fileExists(logPath()));
}

TEST_F(E2eTest, LogThatCannotBeCreatedExits2) {
  // No device was started on COM1 either. Status 2 and not 3 shows that the log is created before
  // the port is opened.
  const CliRun run = runCli({"--port", "COM1", "--log", "no/such/dir/log.txt", makeImage(2)});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, std::string(texts::ja::kLogNotCreated) +
                         "\ncannot create the log no/such/dir/log.txt: No such file or directory\n");
}

TEST_F(E2eTest, PortThatDoesNotExistExits3AndKeepsTheLog) {
  const std::string port = path("no-such-tty");
  const CliRun run = runCli({"--port", port, makeImage(2)});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, startMessage(StartOutcome::PortOpenFailed) + "cannot open the port " + port +
                         ": No such file or directory\nlog kept: " + logPath() + "\n");
  EXPECT_TRUE(fileExists(logPath()));
}

TEST_F(E2eTest, ComNameWithoutADeviceExits3) {
  // An entry of the port directory that leads nowhere (an unplugged adapter).
  ASSERT_EQ(::symlink(path("unplugged").c_str(), path("ports/COM9").c_str()), 0);
  const CliRun run = runCli({"--port", "COM9", makeImage(2)});
  EXPECT_EQ(run.status, 3);
  // The message gives both the name the user typed and the path it stands for.
  EXPECT_NE(run.err.find("cannot open the port COM9 -> " + path("ports/COM9") +
                         ": No such file or directory"),
            std::string::npos)
      << run.err;
}

TEST_F(E2eTest, PortHeldByAnotherProgramExits3) {
  startDevice({});
  // O_CLOEXEC keeps this descriptor out of the updater, which has to meet the lock as a stranger.
  // O_NOCTTY keeps the port from becoming the controlling terminal of the test.
  const int holder = ::open(path("ports/COM1").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // The lock belongs to this one opening of the port, so the updater's own opening conflicts with
  // it. LOCK_NB makes a lock already held fail the test at once where it would otherwise wait.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const CliRun run = runCli({"--port", "COM1", makeImage(2)});
  ::close(holder);
  EXPECT_EQ(run.status, 3);
  // rfind from position 0 can match only at the start, so this checks that stderr begins with the
  // headline.
  EXPECT_EQ(run.err.rfind(startMessage(StartOutcome::PortOpenFailed), 0), 0u) << run.err;
  EXPECT_NE(run.err.find("in use by another program"), std::string::npos) << run.err;
  EXPECT_TRUE(fileExists(logPath()));
}

TEST_F(E2eTest, UsageErrorExits1) {
  const CliRun run = runCli({makeImage(2)});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("--port is required"), std::string::npos) << run.err;
  EXPECT_FALSE(fileExists(logPath()));
}

TEST_F(E2eTest, JsonForAFailedStart) {
  const CliRun run = runCli({"--json", "--port", path("none"), makeImage(2)});
  EXPECT_EQ(run.status, 3);
  // With --json the failure is told on stdout alone.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("{\"outcome\":\"port-open-failed\",\"result\":null,\"exitStatus\":3,", 0),
            0u)
      << run.out;
  // The closing brace and newline are part of the match, so "log" has to be the last key of the
  // report.
  EXPECT_NE(run.out.find("\"log\":\"" + logPath() + "\"}\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"cause\":\"port-not-found\""), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kve2e
