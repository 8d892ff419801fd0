// The exchange of one command or image line with the device, in virtual time.

#include <cstring>
#include <string>
#include <vector>

#include "engine/log_markers.h"
#include "tests/engine/engine_fixture.h"

namespace kvtest {
namespace {

using namespace std::chrono_literals;

struct Chunk {
  int64_t atMs;
  std::string bytes;
};

struct ExchangeCase {
  const char* name;
  std::string command;
  std::vector<Chunk> device;
  int result;
  int ackDelta;
  int64_t virtualMs;
};

// 16 bytes with its CR: past the short-write pause.
const std::string kLine = "S1130000000102030405060708090A0B0C0D0E0F\r\n";
const std::string kShortLine = "S9030000FC\r\n";  // 11 characters: the pause applies

// Plays the device's chunks and sends `command` as the uploader would: image
// lines go out without their LF, as the transfer sends them.
class ExchangeTest : public EngineTest {
 protected:
  int exchange(const std::string& command, const std::vector<Chunk>& device) {
    openLog();
    for (const Chunk& chunk : device) {
      m_port->arriveAt(std::chrono::milliseconds(chunk.atMs), chunk.bytes);
    }
    int length = static_cast<int>(command.size());
    if (command.size() > 1 && command.back() == '\n') {
      --length;
    }
    m_sent = command.substr(0, static_cast<size_t>(length));
    return g_job.SendCommand(command.c_str(), length);
  }
  std::string m_sent;
};

// The same bytes every `periodMs` from the start for ten minutes, or until
// `lastBytes` arrive at `lastMs`.
std::vector<Chunk> every(int64_t periodMs, const std::string& bytes, int64_t lastMs = 600000,
                         const std::string& lastBytes = {}) {
  std::vector<Chunk> chunks;
  for (int64_t at = 0; at < lastMs; at += periodMs) {
    chunks.push_back({at, bytes});
  }
  if (!lastBytes.empty()) {
    chunks.push_back({lastMs, lastBytes});
  }
  return chunks;
}

std::vector<Chunk> erasing(std::vector<Chunk> chunks) {
  chunks.insert(chunks.begin(), {0, "Sect Erase\r\n"});
  return chunks;
}

void PrintTo(const ExchangeCase& c, std::ostream* os) {
  *os << c.name;
}

class ExchangeTable : public ExchangeTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeTable, ResultAckCountAndTime) {
  const ExchangeCase& c = GetParam();
  g_job.m_nAckLine = 5;
  EXPECT_EQ(exchange(c.command, c.device), c.result);
  EXPECT_EQ(g_job.m_nAckLine - 5, c.ackDelta);
  EXPECT_EQ(elapsedMs(), c.virtualMs);
  ASSERT_EQ(m_port->writes().size(), 1u);
  EXPECT_EQ(m_port->writes()[0], m_sent);
}

const std::string kLong(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Exchange, ExchangeTable,
    ::testing::Values(
        // Attention: a poll every 500 ms, 120 of them.
        ExchangeCase{"AtOkInOneRead", "at\r", {{0, "OK\r\n"}}, 1, 0, 500},
        ExchangeCase{"AtOkInTwoReads", "at\r", {{0, "O"}, {700, "K\r\n"}}, 1, 0, 1000},
        ExchangeCase{"AtOkWithoutCrLfTimesOut", "at\r", {{0, "OK"}}, 0, 0, 60000},
        ExchangeCase{"AtSilentTimesOut", "at\r", {}, 0, 0, 60000},
        ExchangeCase{"AtDoesNotCountDots", "at\r", {{0, ".OK\r\n"}}, 1, 0, 500},
        // Short-write pause: 4 to 15 bytes written.
        ExchangeCase{"ThreeBytesNoPause", "ab\r", {{0, "."}}, 1, 1, 0},
        ExchangeCase{"FourBytesPause", "abc\r", {{0, "."}}, 1, 1, 400},
        ExchangeCase{"FifteenBytesPause", "abcdefghijklmn\r", {{0, "."}}, 1, 1, 400},
        ExchangeCase{"SixteenBytesNoPause", "abcdefghijklmno\r", {{0, "."}}, 1, 1, 0},
        ExchangeCase{
            "DownloadUpdateReady", "!!download2cf\r", {{0, "UPDATE READY\r\n"}}, 1, 0, 600},
        ExchangeCase{"ResetOk", "!!reset\r", {{100, "OK\r\n"}}, 1, 0, 400},
        ExchangeCase{"ThreeDots", kLine, {{3, "..."}}, 1, 3, 3},
        ExchangeCase{"DotThenSumError", kLine, {{0, ".SUM ERROR\r\n"}}, 3, 1, 0},
        ExchangeCase{"SumErrorNeverError", kLine, {{0, "SUM ERROR\r\n"}}, 3, 0, 0},
        // "DOWNLOAD ERROR" is the device's verdict on the image wherever it comes.
        ExchangeCase{"DownloadErrorIsTheVerdict", kLine, {{0, "DOWNLOAD ERROR\r\n"}}, 5, 0, 0},
        ExchangeCase{"DotThenDownloadError", kLine, {{0, ".DOWNLOAD ERROR\r\n"}}, 5, 1, 0},
        ExchangeCase{"SumErrorBeforeDownloadError",
                     kLine,
                     {{0, "SUM ERROR\r\nDOWNLOAD ERROR\r\n"}},
                     3,
                     0,
                     0},
        // A zero byte from the device hides nothing behind it.
        ExchangeCase{"AtZeroThenOk", "at\r", {{0, std::string("\0OK\r\n", 5)}}, 1, 0, 500},
        ExchangeCase{"ZeroThenOk", "!!reset\r", {{0, std::string("\0OK\r\n", 5)}}, 1, 0, 400},
        ExchangeCase{"ZeroThenSumError", kLine, {{0, std::string("\0SUM ERROR\r\n", 12)}}, 3, 0, 0},
        ExchangeCase{"ZeroBetweenDots", kLine, {{0, std::string(".\0.", 3)}}, 1, 2, 0},
        // A device that keeps talking without completing the reply ends at the
        // reply's own limit, counted from the send; in an erase at the erase's.
        ExchangeCase{"ChattyDeviceEndsAtTheReplyLimit", kLine, every(1000, "banner\r\n"), 0, 0,
                     30000},
        ExchangeCase{"ChattyWithoutLineEnds", kLine, every(1000, "~"), 0, 0, 30000},
        ExchangeCase{"ChattyAfterShortWrite", kShortLine, every(1000, "banner\r\n"), 0, 0, 30400},
        ExchangeCase{"ChattyErase", kLine, erasing(every(1000, "erasing\r\n")), 7, 0, 400000},
        ExchangeCase{"SlowReplyWithinTheLimits", kLine, every(4000, "wait\r\n", 24000, "."), 1, 1,
                     24000},
        ExchangeCase{"OkThenError", kLine, {{0, "OK\r\nERROR\r\n"}}, 1, 0, 0},
        ExchangeCase{"ErrorThenOk", kLine, {{0, "ERROR\r\nOK\r\n"}}, 4, 0, 0},
        ExchangeCase{"BookCompletes", kLine, {{0, "BOOK\r\n"}}, 1, 0, 0},
        ExchangeCase{"SectWriteWithoutEraseWaits", kLine, {{0, "Sect Write\r\n"}}, 0, 0, 5000},
        ExchangeCase{"NoLineEndNeverCompletes", kLine, {{0, "abc"}, {4000, "def"}}, 0, 0, 9000},
        ExchangeCase{"SilenceTimesOut", kLine, {}, 0, 0, 5000},
        ExchangeCase{"SilenceAfterShortWrite", kShortLine, {}, 0, 0, 5400},
        // Erase: 200 ms after every poll; 1000 empty polls in a row end it.
        ExchangeCase{"EraseHangs", kLine, {{0, "Sect Erase\r\n"}}, 7, 0, 200200},
        ExchangeCase{
            "EraseThenWrite", kLine, {{0, "Sect Erase\r\n"}, {5000, "Sect Write\r\n"}}, 1, 0, 7000},
        ExchangeCase{"EraseThenDot", kLine, {{0, "Sect Erase\r\n"}, {1000, "."}}, 1, 1, 1000},
        ExchangeCase{"EraseWriteThenLineErasesAgain",
                     kLine,
                     {{0, "Sect Erase\r\n"}, {1000, "Sect Write\r\nfoo\r\n"}},
                     7,
                     0,
                     1000 + 2000 + 200 * 1001},
        ExchangeCase{"EraseWriteLineThenDot",
                     kLine,
                     {{0, "Sect Erase\r\n"}, {1000, "Sect Write\r\nfoo\r\n"}, {9000, "."}},
                     1,
                     1,
                     9000},
        // Text past the buffer's size: the newest bytes still count.
        ExchangeCase{
            "ErrorAfterLongText", kLine, {{0, kLong}, {10, kLong + "\r\nSUM ERROR\r\n"}}, 3, 0, 10},
        ExchangeCase{"OkAfterLongLine", kLine, {{0, kLong + kLong + "OK\r\n"}}, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, AttentionLogMatchesByteForByte) {
  openLog();
  m_port->arrive("OK\r\n");
  ASSERT_EQ(g_job.SendCommand("at\r", 3), 1);
  EXPECT_EQ(logBytes(),
            "****[SEND_DATA]****\r\nat\r****[RECIEVE_DATA rcvbuf]****\r\nOK\r\r\n"
            "****[RECIEVE_DATA chkbuf]****\r\nOK\r\r\n");
}

// The log of whole exchanges, byte for byte as it lands on disk (every LF
// written as CR LF), spelled out so that no marker or data entry can drift.
struct LogCase {
  const char* name;
  std::string command;  // written without its LF
  std::vector<std::string> reads;
  int result;
  std::string log;
};

void PrintTo(const LogCase& c, std::ostream* os) {
  *os << c.name;
}

class ExchangeLog : public EngineTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(ExchangeLog, IsWrittenByteForByte) {
  const LogCase& c = GetParam();
  openLog();
  int64_t at = 0;
  for (const std::string& read : c.reads) {
    m_port->arriveAt(std::chrono::milliseconds(at++), read);
  }
  int length = static_cast<int>(c.command.size());
  if (c.command.back() == '\n') {
    --length;
  }
  EXPECT_EQ(g_job.SendCommand(c.command.c_str(), length), c.result);
  EXPECT_EQ(logBytes(), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, ExchangeLog,
    ::testing::Values(
        // The completing LF is not stored, so the reply is logged without it.
        LogCase{"OkCompletes",
                "!!reset\r",
                {"OK\r\n"},
                1,
                "****[SEND_DATA]****\r\n!!reset\r****[RECIEVE_DATA rcvbuf]****\r\nOK\r\r\n"
                "****[RECIEVE_DATA chkbuf]****\r\nOK\r"},
        LogCase{"SumErrorKeepsItsLf",
                "S9030000FC\r\n",
                {"SUM ERROR\r\n"},
                3,
                "****[SEND_DATA]****\r\nS9030000FC\r\r\n****[RECIEVE_DATA rcvbuf]****\r\n"
                "SUM ERROR\r\r\n****[RECIEVE_DATA chkbuf]****\r\nSUM ERROR\r\r\n"},
        // Completed and failed at the same LF: one entry for each test.
        LogCase{"OkAndErrorInTheCompletingLine",
                "S9030000FC\r\n",
                {"ERROR OK\r\n"},
                4,
                "****[SEND_DATA]****\r\nS9030000FC\r\r\n****[RECIEVE_DATA rcvbuf]****\r\n"
                "ERROR OK\r\r\n****[RECIEVE_DATA chkbuf]****\r\nERROR OK\r"
                "****[RECIEVE_DATA chkbuf]****\r\nERROR OK\r"},
        // Each further LF finds "OK" in the same text again.
        LogCase{"ExtraLfsRepeatTheReply",
                "!!reset\r",
                {"OK\r\n\n\n"},
                1,
                "****[SEND_DATA]****\r\n!!reset\r****[RECIEVE_DATA rcvbuf]****\r\n"
                "OK\r\r\n\r\n\r\n****[RECIEVE_DATA chkbuf]****\r\nOK\r"
                "****[RECIEVE_DATA chkbuf]****\r\nOK\r****[RECIEVE_DATA chkbuf]****\r\nOK\r"},
        LogCase{"SilenceAfterALine",
                "S9030000FC\r\n",
                {},
                0,
                "****[SEND_DATA]****\r\nS9030000FC\r\r\n[INTERVAL OVER]\r\n"},
        LogCase{"SilenceAfterAReadWithoutLineEnd",
                "S9030000FC\r\n",
                {"busy"},
                0,
                "****[SEND_DATA]****\r\nS9030000FC\r\r\n****[RECIEVE_DATA rcvbuf]****\r\nbusy"
                "[INTERVAL OVER]\r\nbusy"},
        LogCase{
            "AttentionSilence", "at\r", {}, 0, "****[SEND_DATA]****\r\nat\r[INTERVAL OVER]\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, SilenceLogsIntervalOverWithTheLastRead) {
  openLog();
  m_port->arrive("abc");
  ASSERT_EQ(g_job.SendCommand(kLine.c_str(), static_cast<int>(kLine.size()) - 1), 0);
  EXPECT_EQ(logBytes(), onDisk(std::string(logmark::kSendData) + kLine + logmark::kReceiveRcvbuf +
                               "abc" + logmark::kIntervalOver + "abc"));
}

TEST_F(EngineTest, EraseLogsItsMarkers) {
  openLog();
  m_port->arrive("Sect Erase\r\n");
  m_port->arrive("Sect Write\r\n", 1s);
  ASSERT_EQ(g_job.SendCommand(kLine.c_str(), static_cast<int>(kLine.size()) - 1), 1);
  const std::string expected = std::string(logmark::kSendData) + kLine + logmark::kReceiveRcvbuf +
                               "Sect Erase\r\n" + logmark::kReceiveChkbuf + "Sect Erase\r\n" +
                               logmark::kSectErase + logmark::kReceiveRcvbuf + "Sect Write\r\n" +
                               logmark::kReceiveChkbuf + "Sect Erase\r\nSect Write\r" +
                               logmark::kWait2Sec;
  EXPECT_EQ(logBytes(), onDisk(expected));
}

TEST_F(EngineTest, ZeroBytesAreLoggedAsTheyCame) {
  openLog();
  m_port->arrive(std::string("ab\0cd\0OK\r\n", 10));
  ASSERT_EQ(g_job.SendCommand("!!reset\r", 8), 1);
  // The read as it came; the reply as recognised, without its zero bytes.
  EXPECT_EQ(logBytes(),
            onDisk(std::string(logmark::kSendData) + "!!reset\r" + logmark::kReceiveRcvbuf +
                   std::string("ab\0cd\0OK\r\n", 10) + logmark::kReceiveChkbuf + "abcdOK\r"));
}

TEST_F(EngineTest, ChattyDeviceIsLoggedAsUnanswered) {
  openLog();
  for (int s = 0; s < 100; ++s) {
    m_port->arriveAt(std::chrono::seconds(s), "banner\r\n");
  }
  ASSERT_EQ(g_job.SendCommand(kLine.c_str(), static_cast<int>(kLine.size()) - 1), 0);
  const std::string log = logBytes();
  const std::string tail =
      onDisk(std::string("banner\r\n") + logmark::kIntervalOver + "banner\r\n");
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

struct FailedWriteCase {
  const char* command;
  int64_t virtualMs;  // the short-write pause where it applies, and no wait for a reply
};

class FailedWrite : public EngineTest, public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(FailedWrite, ReturnsZeroAtOnce) {
  const FailedWriteCase& c = GetParam();
  openLog();
  m_port->failWrites(true);
  m_port->arrive(".OK\r\n");
  EXPECT_EQ(g_job.SendCommand(c.command, static_cast<int>(std::strlen(c.command))), 0);
  EXPECT_EQ(elapsedMs(), c.virtualMs);
  EXPECT_EQ(g_job.m_nAckLine, 0);
  EXPECT_EQ(logBytes(), onDisk(logmark::kSendData));
}

INSTANTIATE_TEST_SUITE_P(Exchange, FailedWrite,
                         ::testing::Values(FailedWriteCase{"!!reset\r", 400},
                                           FailedWriteCase{"at\r", 0}));

// The device hangs up while an exchange waits, and the port learns of it only
// when it waits: the exchange must end at the next wait, neither spinning on
// the port nor sleeping on to its limit.
struct HangUpCase {
  const char* name;
  std::string command;
  std::vector<Chunk> device;
  int64_t hangUpMs;
  int64_t virtualMs;
};

void PrintTo(const HangUpCase& c, std::ostream* os) {
  *os << c.name;
}

class HangUpTable : public ExchangeTest, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUpTable, EndsTheExchangeAtOnce) {
  const HangUpCase& c = GetParam();
  m_port->hangUp(std::chrono::milliseconds(c.hangUpMs));
  EXPECT_EQ(exchange(c.command, c.device), 0);
  EXPECT_LE(m_port->waitsAfterHangUp(), 1);
  EXPECT_EQ(elapsedMs(), c.virtualMs);
  EXPECT_EQ(g_job.m_hComm->lastError(), kv::PortError::Disconnected);
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, HangUpTable,
    ::testing::Values(HangUpCase{"Attention", "at\r", {}, 1, 501},
                      HangUpCase{"Line", kLine, {}, 1, 2},
                      HangUpCase{"ShortLastLine", kShortLine, {}, 100, 401},
                      HangUpCase{"Erase", kLine, {{0, "Sect Erase\r\n"}}, 1000, 1001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ReplySplitIntoOneByteReads) {
  openLog();
  m_port->setMaxReadChunk(1);
  m_port->arrive("UPDATE READY\r\n");
  EXPECT_EQ(g_job.SendCommand("!!download2cf\r", 14), 1);
  EXPECT_EQ(elapsedMs(), 600);
}

TEST_F(EngineTest, ReadAsksForAtMost255Bytes) {
  openLog();
  m_port->arrive(std::string(600, 'x') + ".");
  EXPECT_EQ(g_job.SendCommand(kLine.c_str(), static_cast<int>(kLine.size()) - 1), 1);
  // 255 + 255 + 91: three reads, each logged on its own.
  const std::string log = logBytes();
  size_t reads = 0;
  for (size_t at = log.find("rcvbuf]"); at != std::string::npos; at = log.find("rcvbuf]", at + 1)) {
    ++reads;
  }
  EXPECT_EQ(reads, 3u);
}

TEST_F(EngineTest, DisconnectedPortEndsTheWaitAtOnce) {
  openLog();
  m_port->disconnect();
  // The writes fail, so neither exchange waits at all.
  EXPECT_EQ(g_job.SendCommand("at\r", 3), 0);
  EXPECT_EQ(elapsedMs(), 0);
  EXPECT_EQ(g_job.SendCommand(kLine.c_str(), static_cast<int>(kLine.size()) - 1), 0);
  EXPECT_EQ(elapsedMs(), 0);
}

TEST_F(EngineTest, BytesAfterTheCompletingDotAreKeptForTheVerdict) {
  openLog();
  m_port->arrive(".DOWNLOAD SUCCESS\r\n");
  EXPECT_EQ(g_job.SendCommand(kShortLine.c_str(), 11), 1);
  EXPECT_EQ(g_job.m_strReplyRest, "DOWNLOAD SUCCESS\r\n");
  // The next exchange starts with nothing kept.
  m_port->arrive(".");
  EXPECT_EQ(g_job.SendCommand(kLine.c_str(), static_cast<int>(kLine.size()) - 1), 1);
  EXPECT_EQ(g_job.m_strReplyRest, "");
}

}  // namespace
}  // namespace kvtest
