// The log on disk while an update runs: each exchange's entries reach the file
// together when the exchange ends, so a log read at any moment (after a
// signal, under a failure box) ends between two exchanges.

#include <string>
#include <vector>

#include "engine/log_markers.h"
#include "testkit/fake_device.h"
#include "tests/engine/engine_fixture.h"

namespace kvtest {
namespace {

const std::string kLine = "S1130000000102030405060708090A0B0C0D0E0F64\r\n";

class LogOnDisk : public EngineTest {
 protected:
  // The file as another program would read it now, the log still open.
  std::string onDiskNow() const { return readFile(g_job.m_strLogPath); }
};

TEST_F(LogOnDisk, AnExchangeReachesTheDiskWhenItEndsAndNotBefore) {
  openLog();
  g_job.m_logFile.write(logmark::kLogStart);
  std::vector<std::string> seenDuringExchange;
  m_port->setResponder([&](const std::string&, ScriptedPort& port) {
    seenDuringExchange.push_back(onDiskNow());
    port.arrive(".", std::chrono::milliseconds(7));
  });
  const int length = static_cast<int>(kLine.size()) - 1;
  ASSERT_EQ(g_job.SendCommand(kLine.c_str(), length), 1);
  const std::string first = onDisk(std::string(logmark::kLogStart) + logmark::kSendData + kLine +
                                   logmark::kReceiveRcvbuf + ".");
  EXPECT_EQ(onDiskNow(), first);
  ASSERT_EQ(g_job.SendCommand(kLine.c_str(), length), 1);
  // While the second exchange ran, the disk held the first one whole and
  // nothing of the second.
  ASSERT_EQ(seenDuringExchange.size(), 2u);
  EXPECT_EQ(seenDuringExchange[0], "");
  EXPECT_EQ(seenDuringExchange[1], first);
  EXPECT_EQ(onDiskNow(), first + onDisk(std::string(logmark::kSendData) + kLine +
                                        logmark::kReceiveRcvbuf + "."));
}

TEST_F(LogOnDisk, TheWholeTransferIsOnDiskBeforeTheResultIsStored) {
  const auto path = m_dir / "image.mot";
  writeFile(path, kLine + "S9030000FC\n");
  ASSERT_TRUE(g_job.OpenFiles(path.string(), true));
  FakeDevice device;
  device.verdict = "DOWNLOAD ERROR\r\n";
  m_port->setResponder(std::ref(device));
  UploadThreadProc(nullptr);
  ASSERT_EQ(g_uploadResult.load(), 5);
  const std::string log = onDiskNow();
  const std::string tail = onDisk(std::string(logmark::kReceiveChkbuf2)) + "DOWNLOAD ERROR\r";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
  // Closing adds nothing: every byte was already there.
  EXPECT_EQ(logBytes(), log);
}

}  // namespace
}  // namespace kvtest
