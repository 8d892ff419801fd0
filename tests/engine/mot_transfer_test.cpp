// The transfer of a whole image: acknowledgements, resends, the verdict and the
// restart, against a scripted device in virtual time.

#include <string>
#include <vector>

#include "engine/log_markers.h"
#include "testkit/fake_device.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/stop_at_clock.h"

namespace kvtest {
namespace {

using namespace std::chrono_literals;

const std::string kL1 = "S1130000000102030405060708090A0B0C0D0E0F64";
const std::string kL2 = "S1130010101112131415161718191A1B1C1D1E1F54";
const std::string kEnd = "S9030000FC";  // 11 bytes with its CR: gets the short-write pause

class TransferTest : public EngineTest {
 protected:
  // Writes the image, opens it as a start would, and runs the transfer.
  int transfer(const std::string& image) {
    const auto path = m_dir / "image.mot";
    writeFile(path, image);
    EXPECT_TRUE(g_job.OpenFiles(path.string(), true));
    m_port->setResponder(std::ref(m_device));
    return SendMotData();
  }
  // The start refuses an image without a line; the transfer itself still
  // goes straight to the wait for the verdict with one.
  int transferEmptyImage() {
    const auto path = m_dir / "image.mot";
    writeFile(path, "");
    EXPECT_TRUE(g_job.m_motFile.open(path.string()));
    g_job.m_motSnapshot.clear();
    openLog();
    g_job.m_logFile.write(logmark::kLogStart);
    m_port->setResponder(std::ref(m_device));
    return SendMotData();
  }
  std::vector<std::string> writes() const { return m_port->writes(); }

  FakeDevice m_device;
};

std::string image(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line + "\n";
  }
  return out;
}

TEST_F(TransferTest, WholeImageThenVerdictThenReset) {
  EXPECT_EQ(transfer(image({kL1, kL2, kEnd})), 1);
  EXPECT_EQ(writes(),
            (std::vector<std::string>{kL1 + "\r", kL2 + "\r", kEnd + "\r", "at\r", "!!reset\r"}));
  EXPECT_EQ(g_job.m_nLineNo, 3);
  // 2 ms of acks, 400 ms short-write pause, one 1 s verdict cycle, 1 s before
  // the reset, 500 ms attention poll, 400 ms short-write pause.
  EXPECT_EQ(elapsedMs(), 3302);
  const std::string log = logBytes();
  const std::string tail =
      onDisk(std::string(logmark::kEndMotDataSend) + logmark::kWait1Sec + logmark::kReceiveRcvbuf2 +
             "DOWNLOAD SUCCESS\r\n" + logmark::kReceiveChkbuf2 + "DOWNLOAD SUCCESS\r" +
             logmark::kSendReset + logmark::kSendData + "at\r");
  EXPECT_NE(log.find(tail), std::string::npos) << log;
  EXPECT_EQ(log.rfind(onDisk(std::string(logmark::kLogStart) + logmark::kMotDataSend +
                             logmark::kSendData + kL1 + "\r\n"),
                      0),
            0u);
}

// The verdict is logged as collected: the LF that ended it is not stored yet.
TEST_F(TransferTest, DownloadErrorEndsTheLogWithoutItsLf) {
  m_device.verdict = "DOWNLOAD ERROR\r\n";
  EXPECT_EQ(transfer(image({kL1, kEnd})), 5);
  const std::string log = logBytes();
  const std::string tail =
      "[END MOTDATA SEND]\r\n[WAIT 1SEC]\r\n****[RECIEVE_DATA rcvbuf2]****\r\n"
      "DOWNLOAD ERROR\r\r\n****[RECIEVE_DATA chkbuf2]****\r\nDOWNLOAD ERROR\r";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
}

TEST_F(TransferTest, EmptyImageGoesStraightToTheVerdictWait) {
  EXPECT_EQ(transferEmptyImage(), 6);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(elapsedMs(), 10000);
  std::string expected =
      std::string(logmark::kLogStart) + logmark::kMotDataSend + logmark::kEndMotDataSend;
  for (int i = 0; i < 10; ++i) {
    expected += logmark::kWait1Sec;
  }
  EXPECT_EQ(logBytes(), onDisk(expected));
}

TEST_F(TransferTest, OnlyAnImageLineHandsItsKeptBytesToTheVerdictWait) {
  // Kept by the handshake's last exchange: not an answer to the image.
  g_job.m_strReplyRest = "DOWNLOAD SUCCESS\r\n";
  EXPECT_EQ(transferEmptyImage(), 6);
}

TEST_F(TransferTest, EmptyLineIsSentAsALoneCr) {
  EXPECT_EQ(transfer(image({kL1, "", kEnd})), 1);
  EXPECT_EQ(writes()[1], "\r");
}

TEST_F(TransferTest, LongLineIsSentWhole) {
  const std::string longLine = "S3" + std::string(400, 'A');
  EXPECT_EQ(transfer(image({longLine, kEnd})), 1);
  EXPECT_EQ(writes()[0], longLine + "\r");
}

TEST_F(TransferTest, ExtraAckIsTakenBackAndNextLineGoesOnce) {
  m_device.replyToSend[1] = "..";
  EXPECT_EQ(transfer(image({kL1, kL2, kEnd})), 1);
  EXPECT_EQ(writes().size(), 5u);
}

TEST_F(TransferTest, UnacknowledgedLineIsSentTenTimesThenPassedOver) {
  for (int send = 1; send <= 10; ++send) {
    m_device.replyToSend[send] = "";
  }
  EXPECT_EQ(transfer(image({kL1, kL2, kEnd})), 1);
  EXPECT_EQ(g_job.m_nUnackedLines, 1);  // counted, though the verdict is a success
  std::vector<std::string> expected(10, kL1 + "\r");
  // One ack short: the next line goes twice before the counts agree again.
  expected.insert(expected.end(), {kL2 + "\r", kL2 + "\r", kEnd + "\r", "at\r", "!!reset\r"});
  EXPECT_EQ(writes(), expected);
  // Ten silences of 5 s, each followed by the 10 ms resend pause.
  EXPECT_GE(elapsedMs(), 10 * 5010);
  EXPECT_LT(elapsedMs(), 10 * 5010 + 5000);
}

TEST_F(TransferTest, CountLeftFromTheHandshakeOrAnEarlierUpdateSkipsNoLine) {
  for (int32_t left : {1, 7}) {
    SCOPED_TRACE(left);
    g_job.m_nAckLine = left;
    m_device.imageSends = 0;
    const size_t before = writes().size();
    EXPECT_EQ(transfer(image({kL1, kL2, kEnd})), 1);
    EXPECT_EQ(writes()[before], kL1 + "\r");
    EXPECT_EQ(writes().size() - before, 5u);
  }
}

struct DeviceReportCase {
  const char* name;
  std::string reply;
  int result;
};

void PrintTo(const DeviceReportCase& c, std::ostream* os) {
  *os << c.name;
}

class DeviceReport : public TransferTest, public ::testing::WithParamInterface<DeviceReportCase> {};

TEST_P(DeviceReport, EndsTheTransferAtThatLine) {
  m_device.replyToSend[2] = GetParam().reply;
  EXPECT_EQ(transfer(image({kL1, kL2, kL1, kEnd})), GetParam().result);
  EXPECT_EQ(g_job.m_nLineNo, 2);
  EXPECT_EQ(writes().size(), 2u);
  EXPECT_EQ(logBytes().find("[END MOTDATA SEND]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Transfer, DeviceReport,
                         ::testing::Values(DeviceReportCase{"SumError", "SUM ERROR\r\n", 3},
                                           DeviceReportCase{"Error", "ERROR\r\n", 4},
                                           DeviceReportCase{"DownloadError", "DOWNLOAD ERROR\r\n",
                                                            5},
                                           DeviceReportCase{"SumErrorAfterAZeroByte",
                                                            std::string("\0SUM ERROR\r\n", 12), 3},
                                           DeviceReportCase{"EraseHangs", "Sect Erase\r\n", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

struct VerdictCase {
  const char* name;
  std::string verdict;
  std::chrono::milliseconds delay;
  int result;
};

void PrintTo(const VerdictCase& c, std::ostream* os) {
  *os << c.name;
}

class Verdict : public TransferTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(Verdict, DecidesTheResult) {
  m_device.verdict = GetParam().verdict;
  m_device.verdictDelay = GetParam().delay;
  EXPECT_EQ(transfer(image({kL1, kEnd})), GetParam().result);
  const bool resetSent = writes().back() == "!!reset\r";
  EXPECT_EQ(resetSent, GetParam().result == 1);
}

INSTANTIATE_TEST_SUITE_P(
    Transfer, Verdict,
    ::testing::Values(
        VerdictCase{"Success", "DOWNLOAD SUCCESS\r\n", 800ms, 1},
        VerdictCase{"Error", "DOWNLOAD ERROR\r\n", 800ms, 5}, VerdictCase{"None", "", 800ms, 6},
        VerdictCase{"SuccessWithoutLineEnd", "DOWNLOAD SUCCESS", 800ms, 6},
        VerdictCase{"SuccessThenError", "DOWNLOAD SUCCESS\r\nDOWNLOAD ERROR\r\n", 800ms, 1},
        VerdictCase{"ErrorThenSuccess", "DOWNLOAD ERROR\r\nDOWNLOAD SUCCESS\r\n", 800ms, 5},
        VerdictCase{"LateAfterOtherLines", "busy\r\n", 800ms, 6},
        // Sent right behind the last line's '.', read together with it.
        VerdictCase{"SuccessWithTheLastAck", "DOWNLOAD SUCCESS\r\n", 0ms, 1},
        VerdictCase{"ErrorWithTheLastAck", "DOWNLOAD ERROR\r\n", 0ms, 5},
        // Zero bytes are passed over by recognition, wherever the verdict is read.
        VerdictCase{"SuccessAfterAZeroByte", std::string("\0DOWNLOAD SUCCESS\r\n", 19), 800ms, 1},
        VerdictCase{"SuccessAfterAZeroByteWithTheLastAck",
                    std::string("\0DOWNLOAD SUCCESS\r\n", 19), 0ms, 1},
        VerdictCase{"ErrorAfterAZeroByte", std::string("\0DOWNLOAD ERROR\r\n", 17), 800ms, 5},
        VerdictCase{"SuccessSplitAroundTheLastAck", "DOWNLOAD SUCC", 0ms, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, VerdictSplitAcrossTheLastAckIsJoined) {
  m_device.verdict = "DOWNLOAD SUCC";
  m_device.verdictDelay = 0ms;
  m_port->arriveAt(3s, "ESS\r\n");
  EXPECT_EQ(transfer(image({kL1, kEnd})), 1);
}

// What came with the last '.' was logged with that reply; the wait takes it in
// without logging it again, and its first cycle reads the port as every other.
TEST_F(TransferTest, VerdictReadWithTheLastAckIsLoggedOnce) {
  m_device.verdict = "DOWNLOAD SUCC";
  m_device.verdictDelay = 0ms;
  m_port->arriveAt(800ms, "ESS\r\n");  // within the first cycle's pause
  EXPECT_EQ(transfer(image({kL1, kEnd})), 1);
  const std::string log = logBytes();
  const std::string wait =
      onDisk(std::string(logmark::kEndMotDataSend) + logmark::kWait1Sec + logmark::kReceiveRcvbuf2 +
             "ESS\r\n" + logmark::kReceiveChkbuf2 + "DOWNLOAD SUCCESS\r" + logmark::kSendReset);
  EXPECT_NE(log.find(wait), std::string::npos) << log;
  EXPECT_EQ(log.find("DOWNLOAD SUCC"), log.rfind("DOWNLOAD SUCC", log.find(wait))) << log;
}

TEST_F(TransferTest, LinesWithoutVerdictKeepTheWaitGoing) {
  m_device.verdict = "";
  for (int s = 5; s <= 60; s += 5) {
    m_port->arriveAt(std::chrono::seconds(s), "busy\r\n");
  }
  m_port->arriveAt(64s, "DOWNLOAD SUCCESS\r\n");
  EXPECT_EQ(transfer(image({kL1, kEnd})), 1);
  EXPECT_GT(elapsedMs(), 64000);
}

TEST_F(TransferTest, UnansweredResetCommandGivesTwo) {
  for (bool attention : {false, true}) {
    SCOPED_TRACE(attention);
    m_device.answerAttention = attention;
    m_device.answerReset = false;
    EXPECT_EQ(transfer(image({kL1, kEnd})), 2);
    const std::string log = logBytes();
    EXPECT_NE(log.find("[AT !!RESET SEND ERROR]\r\n"), std::string::npos);
    EXPECT_EQ(writes().back(), attention ? "!!reset\r" : "at\r");
  }
}

TEST_F(TransferTest, ImageReadErrorIsAFailureWithoutReset) {
  openLog();
  // Reading a folder fails after the open succeeded: a read error mid-image.
  ASSERT_TRUE(g_job.m_motFile.open(m_dir.string()));
  m_port->setResponder(std::ref(m_device));
  EXPECT_EQ(SendMotData(), 6);
  EXPECT_TRUE(writes().empty());
  EXPECT_NE(g_job.m_strTransferError, "");
}

TEST_F(TransferTest, DeviceGoneEndsTheTransferPromptly) {
  m_device.replyToSend[2] = "";
  m_port->setResponder([this](const std::string& written, ScriptedPort& port) {
    m_device(written, port);
    if (m_device.imageSends == 2) {
      port.disconnect();
    }
  });
  const auto path = m_dir / "image.mot";
  writeFile(path, image({kL1, kL2, kL1, kL2, kEnd}));
  ASSERT_TRUE(g_job.OpenFiles(path.string(), true));
  EXPECT_EQ(SendMotData(), 6);
  EXPECT_EQ(writes().size(), 2u);
  EXPECT_LT(elapsedMs(), 100);
}

// A hang-up after the last line's ack, seen only by a wait on the port: the
// verdict wait ends at its next cycle instead of sleeping through all ten.
TEST_F(TransferTest, HangUpDuringTheVerdictWaitEndsIt) {
  m_device.verdict.clear();
  m_port->setResponder([this](const std::string& written, ScriptedPort& port) {
    m_device(written, port);
    if (written == kEnd + "\r") {
      port.hangUp(500ms);  // after the short-write pause and the ack
    }
  });
  const auto path = m_dir / "image.mot";
  writeFile(path, image({kL1, kEnd}));
  ASSERT_TRUE(g_job.OpenFiles(path.string(), true));
  EXPECT_EQ(SendMotData(), 6);
  EXPECT_EQ(g_job.m_strTransferError.rfind("the port failed: ", 0), 0u);
  EXPECT_EQ(g_job.m_transferCut, TransferCut::PortLost);
  EXPECT_EQ(writes().size(), 2u);
  EXPECT_LE(m_port->waitsAfterHangUp(), 1);
  // 1 ms ack, the short-write pause, one verdict cycle, the wait that found the hang-up.
  EXPECT_EQ(elapsedMs(), 1402);
}

// A long image whose device falls silent, or starts to talk without ever
// answering again, after its second line.
class DeviceStopsAnswering : public TransferTest {
 protected:
  int transferOf50Lines() {
    for (int send = 3; send <= 1000; ++send) {
      m_device.replyToSend[send] = "";
    }
    std::string lines;
    for (int i = 0; i < 25; ++i) {
      lines += kL1 + "\n" + kL2 + "\n";
    }
    return transfer(lines + kEnd + "\n");
  }
};

TEST_F(DeviceStopsAnswering, DeadDeviceEndsTheTransferWithinAMinute) {
  EXPECT_EQ(transferOf50Lines(), 6);
  EXPECT_EQ(g_job.m_strTransferError, "the device stopped answering for 60 s");
  EXPECT_EQ(g_job.m_transferCut, TransferCut::DeviceSilent);
  // Twelve 5 s silences with the resend pauses between them, from the last answer.
  EXPECT_EQ(writes().size(), 2u + 12u);
  EXPECT_EQ(elapsedMs(), 2 + 12 * 5000 + 11 * 10);
  EXPECT_EQ(g_job.m_nLineNo, 4);
  EXPECT_EQ(logBytes().find("[END MOTDATA SEND]"), std::string::npos);
}

TEST_F(DeviceStopsAnswering, ChattyDeviceEndsTheTransferWithinAMinute) {
  for (int s = 0; s < 1000; ++s) {
    m_port->arriveAt(std::chrono::seconds(s) + 500ms, "booting\r\n");
  }
  EXPECT_EQ(transferOf50Lines(), 6);
  EXPECT_EQ(g_job.m_strTransferError, "the device stopped answering for 60 s");
  EXPECT_EQ(g_job.m_transferCut, TransferCut::DeviceSilent);
  // Two sends that each end at the 30 s reply limit.
  EXPECT_EQ(writes().size(), 2u + 2u);
  EXPECT_EQ(elapsedMs(), 2 + 30000 + 10 + 30000);
}

TEST_F(TransferTest, VerdictWaitEndsAfterFiveMinutesOfLinesWithoutVerdict) {
  m_device.verdict = "";
  for (int s = 5; s <= 1000; s += 5) {
    m_port->arriveAt(std::chrono::seconds(s), "verifying\r\n");
  }
  EXPECT_EQ(transfer(image({kL1, kEnd})), 6);
  EXPECT_NE(writes().back(), "!!reset\r");
  // The wait began after the last line: the first ack at 1 ms, the last one
  // waiting when the 400 ms short-write pause ended.
  EXPECT_EQ(elapsedMs(), 401 + 300000);
}

TEST_F(TransferTest, StopRequestEndsTheTransferBetweenLines) {
  m_port->setResponder([this](const std::string& written, ScriptedPort& port) {
    m_device(written, port);
    g_job.m_bStopRequested = true;
  });
  const auto path = m_dir / "image.mot";
  writeFile(path, image({kL1, kL2, kEnd}));
  ASSERT_TRUE(g_job.OpenFiles(path.string(), true));
  EXPECT_EQ(SendMotData(), 6);
  EXPECT_EQ(writes().size(), 1u);
}

TEST_F(TransferTest, StopDuringALineEndsTheTransferAsStopped) {
  m_device.replyToSend[2] = "Sect Erase\r\n";  // an erase that never ends
  StopAtClock stopAt(*m_clock, 20s);
  EXPECT_EQ(transfer(image({kL1, kL2, kL1})), 6);
  EXPECT_EQ(g_job.m_strTransferError, "stopped by the user");
  EXPECT_EQ(g_job.m_transferCut, TransferCut::StoppedByUser);
  EXPECT_EQ(writes().size(), 2u);
  EXPECT_LE(elapsedMs(), 21000);
}

TEST_F(TransferTest, StopDuringTheVerdictWaitEndsItAsStopped) {
  m_device.verdict = "";
  for (int s = 1; s < 600; ++s) {
    m_port->arriveAt(std::chrono::seconds(s), "verifying\r\n");
  }
  StopAtClock stopAt(*m_clock, 100500ms);
  EXPECT_EQ(transfer(image({kL1})), 6);
  EXPECT_EQ(g_job.m_strTransferError, "stopped by the user");
  EXPECT_EQ(g_job.m_transferCut, TransferCut::StoppedByUser);
  EXPECT_EQ(writes().size(), 1u);
  EXPECT_LE(elapsedMs(), 101500);
}

TEST_F(TransferTest, FailingLogWritesDoNotStopTheUpdate) {
  g_job.m_strLogPath = "/dev/full";
  EXPECT_EQ(transfer(image({kL1, kEnd})), 1);
  g_job.m_logFile.close();
  EXPECT_TRUE(g_job.m_logFile.writeFailed());
}

}  // namespace
}  // namespace kvtest
