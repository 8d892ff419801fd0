// Whole updates of the simulated device, one per outcome of the transfer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/messages.h"
#include "platform/json_text.h"
#include "tests/e2e/e2e_fixture.h"

namespace kve2e {
namespace {

TEST_F(E2eTest, SampleImageUpdatesTheDeviceAndTheLogGoes) {
  startDevice({});
  const CliRun run = runCli({"--port", "COM1", KV_SAMPLE_IMAGE});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(resultMessage(1)) + "\n");
  EXPECT_EQ(run.err, "");  // not a terminal: no progress bar
  EXPECT_FALSE(fileExists(logPath()));
  EXPECT_TRUE(sameImage(KV_SAMPLE_IMAGE, flashedPath()));
}

TEST_F(E2eTest, LostAcknowledgementsAreResentAndTheImageArrivesWhole) {
  // 20% of the '.' lost, the same ones every run: the lines are sent again.
  startDevice({"--drop-rate", "0.2", "--seed", "6", "--sector-size", "0", "--trace-raw-rx",
               path("rx.bin")});
  const int records = 10;
  const std::string image = makeImage(records);
  const CliRun run = runCli({"--port", "COM1", "--json", image});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(sameImage(image, flashedPath()));
  EXPECT_FALSE(fileExists(logPath()));
  // Resends show as more image lines on the wire than the image has.
  const std::string rx = readFile(path("rx.bin"));
  size_t lines = 0;
  for (size_t at = rx.find("\rS"); at != std::string::npos; at = rx.find("\rS", at + 1)) {
    ++lines;
  }
  EXPECT_GT(lines, static_cast<size_t>(records + 2));
  // --json: one object on stdout and nothing else.
  const std::string lineCount = std::to_string(records + 2);
  EXPECT_EQ(run.err, "");
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
  for (const std::string& field :
       {std::string("{\"outcome\":\"updated\",\"result\":1,\"exitStatus\":0,"),
        "\"message\":\"" + std::string(resultMessage(1)) + "\"", std::string("\"detail\":null"),
        "\"linesSent\":" + lineCount + ",\"linesTotal\":" + lineCount,
        std::string("\"log\":null}")}) {
    EXPECT_NE(run.out.find(field), std::string::npos) << field << " in " << run.out;
  }
}

struct Failure {
  const char* name;
  std::vector<std::string> device;  // kvsim's fault options
  int result;
  const char* detail;     // in the line after the message
  const char* logMarker;  // in the kept log
};

// Test names and messages show the case by its name.
void PrintTo(const Failure& failure, std::ostream* out) {
  *out << failure.name;
}

class TransferFailure : public E2eTest, public testing::WithParamInterface<Failure> {};

TEST_P(TransferFailure, ExitsWithTheResultAndKeepsTheLog) {
  const Failure& failure = GetParam();
  startDevice(failure.device);
  const CliRun run = runCli({"--port", "COM1", makeImage(20)});
  EXPECT_EQ(run.status, 10 + failure.result);
  EXPECT_EQ(run.out, "");
  const std::string expected = std::string(resultMessage(failure.result)) + "\n" + "COM1 (" +
                               path("ports/COM1") + "): " + failure.detail;
  EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
  EXPECT_NE(run.err.find("\nlog kept: " + logPath() + "\n"), std::string::npos) << run.err;
  EXPECT_NE(readFile(logPath()).find(failure.logMarker), std::string::npos);
  EXPECT_FALSE(fileExists(flashedPath())) << "the device must not have restarted";
}

INSTANTIATE_TEST_SUITE_P(
    Results, TransferFailure,
    testing::Values(
        Failure{"ResetIgnored",
                {"--ignore-reset"},
                2,
                "the device took the image, but the restart (\"at\", \"!!reset\") got no answer",
                "[AT !!RESET SEND ERROR]"},
        Failure{"SumError",
                {"--sum-error-at", "5"},
                3,
                "the device reported SUM ERROR for line 5 of",
                "SUM ERROR"},
        Failure{
            "Error", {"--error-at", "7"}, 4, "the device reported ERROR for line 7 of", "ERROR"},
        // Late enough to come in the wait for the verdict: with the last
        // line's acknowledgement, inside its 400 ms short-write pause, it
        // would be an "ERROR" reply to that line (4).
        Failure{"DownloadError",
                {"--download-error", "--verdict-delay-ms", "700"},
                5,
                "the device reported DOWNLOAD ERROR after line 22 of",
                "DOWNLOAD ERROR"},
        Failure{"NoVerdict",
                {"--no-verdict"},
                6,
                "no DOWNLOAD SUCCESS or DOWNLOAD ERROR came after line 22 of",
                "[END MOTDATA SEND]"},
        // The line drops: the engine tells why, as the device cannot.
        Failure{"HangUp", {"--hangup-at", "5"}, 6, "the port failed: ", "[INTERVAL OVER]"}),
    [](const testing::TestParamInfo<Failure>& info) { return info.param.name; });

TEST_F(E2eTest, UpdatersSideBySideKeepTheirOwnLogs) {
  startDevice({}, "COM1");
  startDevice({"--sum-error-at", "3"}, "COM2");
  const std::string image = makeImage(20);
  ChildProcess first;
  ChildProcess second;
  const ChildSetup one = cliSetup({"--port", "COM1", "--log", "one.txt", image}, "one");
  const ChildSetup two = cliSetup({"--port", "COM2", "--log", "two.txt", image}, "two");
  ASSERT_TRUE(first.start(one));
  ASSERT_TRUE(second.start(two));
  EXPECT_EQ(first.wait(milliseconds(60'000)), 0) << readFile(one.stderrPath);
  EXPECT_EQ(second.wait(milliseconds(60'000)), 13) << readFile(two.stderrPath);
  EXPECT_TRUE(sameImage(image, flashedPath("COM1")));
  EXPECT_FALSE(fileExists(path("one.txt")));
  EXPECT_NE(readFile(path("two.txt")).find("SUM ERROR"), std::string::npos);
  EXPECT_FALSE(fileExists(logPath()));
}

}  // namespace
}  // namespace kve2e

namespace kve2e {
namespace {

TEST_F(E2eTest, LogSentToDevNullLeavesNothingToKeepOrRemove) {
  startDevice({});
  const CliRun run = runCli({"--port", "COM1", "--log", "/dev/null", makeImage(4)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(resultMessage(1)) + "\n");
  EXPECT_EQ(run.err, "");
}

// A previous log that cannot be kept does not stop the update; --json says so
// too, not only stderr.
TEST_F(E2eTest, JsonCarriesTheWarningsThatStderrShows) {
  startDevice({});
  std::ofstream(logPath()) << "a failed update's trace";
  std::filesystem::create_directories(path("KVuploader_Log.1.txt/inside"));
  const CliRun run = runCli({"--port", "COM1", "--json", makeImage(4)});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string warning = "the previous log could not be kept as KVuploader_Log.1.txt: ";
  EXPECT_EQ(run.err.rfind(warning, 0), 0u) << run.err;
  EXPECT_NE(run.out.find(",\"log\":null,\"warnings\":[\"" + warning), std::string::npos) << run.out;
}

// An image saved by a DOS-era tool: the end-of-file mark after the last
// record never reaches the device.
TEST_F(E2eTest, AnEndOfFileMarkIsNotSent) {
  startDevice({});
  const std::string image = makeImage(4);
  std::ofstream(image, std::ios::app | std::ios::binary) << '\x1A';
  const CliRun run = runCli({"--port", "COM1", "--json", image});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"linesSent\":6,\"linesTotal\":6,"), std::string::npos) << run.out;
  EXPECT_TRUE(sameImage(image, flashedPath()));
  const CliRun check = runCli({"--check", image});
  EXPECT_EQ(check.status, 0);
  EXPECT_NE(check.out.find("ends with an end-of-file mark (0x1A)"), std::string::npos) << check.out;
}

TEST_F(E2eTest, JsonStaysUtf8ForNamesThatAreNot) {
  // A Latin-1 file name, as an old archive unpacks it.
  startDevice({});
  const std::string image = makeImage(4, "caf\xe9.mot");
  const CliRun run = runCli({"--port", "COM1", "--json", image});
  EXPECT_EQ(run.status, 0) << run.err;
  // The stray byte as its private code point, U+10FEE9: valid UTF-8 that
  // any strict reader takes, and ours reads back as the byte.
  EXPECT_NE(run.out.find("caf\xf4\x8f\xbb\xa9.mot\""), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\xe9'), std::string::npos) << run.out;
  EXPECT_EQ(kv::parseJson(run.out).value("image", ""), image);
}

}  // namespace
}  // namespace kve2e
