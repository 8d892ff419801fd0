// The device misbehaving in the middle of an update: it goes away, loses
// acknowledgements, talks garbage, or never ends an erase. Whatever it does,
// the uploader ends within the protocol's limits with the outcome that
// happened, and a failed update leaves a log with every byte the device sent.

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "testkit/child_process.h"
#include "tests/faults/fault_fixture.h"
#include "tests/faults/log_reader.h"

namespace kvfaults {
namespace {

using kve2e::fileExists;

std::string successOutput() {
  return std::string(resultMessage(1)) + "\n";
}

// kvsim's garbage: a chunk of its own, of characters no reply is made of.
bool sentNoise(const std::vector<std::string>& chunks) {
  for (const std::string& chunk : chunks) {
    if (!chunk.empty() && chunk.find_first_not_of("x~#") == std::string::npos) {
      return true;
    }
  }
  return false;
}

// The first line of a failure: the result's message, then what failed.
std::string failureStart(int result) {
  return std::string(resultMessage(result)) + "\n";
}

TEST_F(FaultTest, UnpluggedMidTransferFailsAtOnceWithTheWholeExchangeLogged) {
  startTracedDevice({"--hangup-at", "4"});
  const std::string image = makeImage(6);
  const TimedRun run = this->run({"--port", "COM1", image});
  EXPECT_EQ(run.status, 16);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(failureStart(6), 0), 0u) << run.err;
  EXPECT_NE(run.err.find("the port failed: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" at line 4 of " + image + "\n"), std::string::npos) << run.err;
  // Unnoticed, the line would be sent ten times with a 5 s silence limit each.
  EXPECT_LT(run.seconds, 15);
  expectLogHoldsAllTheDeviceSent(logPath());
  EXPECT_FALSE(fileExists(flashedPath()));
}

// 30% of the '.' lost, each seed its own losses: every loss costs one silence
// limit (5 s) and a resend, and the image still arrives whole.
class LostAcks : public FaultTest, public testing::WithParamInterface<int> {};

TEST_P(LostAcks, AreResentAndTheFlashedImageEqualsTheSource) {
  startTracedDevice(
      {"--drop-rate", "0.3", "--seed", std::to_string(GetParam()), "--sector-size", "0"});
  const std::string image = makeImage(3);
  const TimedRun run = this->run({"--port", "COM1", image}, 120);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, successOutput());
  EXPECT_TRUE(sameImage(image, flashedPath()));
  EXPECT_FALSE(fileExists(logPath()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, LostAcks, testing::Values(1, 2, 3, 4, 5));

TEST_F(FaultTest, NoiseBetweenLinesIsPassedOverAndTheImageArrivesWhole) {
  startTracedDevice({"--noise", "2"});
  const std::string image = makeImage(12);
  const TimedRun run = this->run({"--port", "COM1", image});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, successOutput());
  EXPECT_TRUE(sameImage(image, flashedPath()));
  stopDevice();
  EXPECT_TRUE(sentNoise(sentChunks(kve2e::readFile(path("trace.txt")))))
      << "the device sent no noise: the test tests nothing";
}

// Garbage, a lost '.', and at the end the device's "DOWNLOAD ERROR": the kept
// log must hold all of it, resend and garbage included.
TEST_F(FaultTest, NoiseAndALostAckBeforeADownloadErrorAreAllInTheLog) {
  startTracedDevice(
      {"--noise", "2", "--drop-ack", "3", "--download-error", "--verdict-delay-ms", "700"});
  const TimedRun run = this->run({"--port", "COM1", makeImage(8)});
  EXPECT_EQ(run.status, 15);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(failureStart(5), 0), 0u) << run.err;
  expectLogHoldsAllTheDeviceSent(logPath());
  EXPECT_FALSE(fileExists(flashedPath()));
}

// A device that stops answering in the middle of the image, silent or
// printing a boot banner every second: the update ends as "no verdict" once no
// send has been answered for 60 s, not after every remaining line's ten sends.
struct StoppedDeviceCase {
  const char* name;
  const char* option;
  int endsAtLine;
  const char* logged;  // what the log shows of the device's last words
};

void PrintTo(const StoppedDeviceCase& c, std::ostream* os) {
  *os << c.name;
}

class DeviceStopsAnswering : public FaultTest,
                             public testing::WithParamInterface<StoppedDeviceCase> {};

TEST_P(DeviceStopsAnswering, EndsTheUpdateWithinAMinuteAndAHalf) {
  startTracedDevice({GetParam().option, "3", "--sector-size", "0"});
  const std::string image = makeImage(40);
  const TimedRun run = this->run({"--port", "COM1", image}, 120);
  EXPECT_EQ(run.status, 16);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(failureStart(6), 0), 0u) << run.err;
  EXPECT_NE(run.err.find("the device stopped answering for 60 s at line " +
                         std::to_string(GetParam().endsAtLine) + " of " + image),
            std::string::npos)
      << run.err;
  EXPECT_GE(run.seconds, 60);
  EXPECT_LT(run.seconds, 90);
  const std::string log = kve2e::readFile(logPath());
  EXPECT_NE(log.find(GetParam().logged), std::string::npos) << log;
  EXPECT_EQ(log.find("[END MOTDATA SEND]"), std::string::npos);
  EXPECT_FALSE(fileExists(flashedPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DeviceStopsAnswering,
    // Silent: line 3's ten 5 s silences, then two of line 4. Chatty: two sends
    // of line 3 that each end at the 30 s reply limit.
    testing::Values(StoppedDeviceCase{"Silent", "--mute-at", 4, "[INTERVAL OVER]\r\n"},
                    StoppedDeviceCase{"Chatty", "--chatter-at", 3,
                                      "[INTERVAL OVER]\r\nStellan-KQ boot loader v2\r\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The erase limit is 1000 polls of 200 ms: this waits it out in real time.
using FaultSlow = FaultTest;

TEST_F(FaultSlow, DeviceSilentDuringTheEraseIsResult7AfterTheEraseLimit) {
  startTracedDevice({"--erase-hang"});
  const std::string image = makeImage(4);
  const TimedRun run = this->run({"--port", "COM1", image}, 300);
  EXPECT_EQ(run.status, 17);
  EXPECT_EQ(run.err.rfind(failureStart(7), 0), 0u) << run.err;
  EXPECT_NE(
      run.err.find("the device began a sector erase at line 2 of " + image + " and did not end it"),
      std::string::npos)
      << run.err;
  EXPECT_GE(run.seconds, 200);
  EXPECT_LT(run.seconds, 240);
  expectLogHoldsAllTheDeviceSent(logPath());
}

}  // namespace
}  // namespace kvfaults
