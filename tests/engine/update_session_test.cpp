// The start of an update and the release after it, as both front ends run them.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "engine/failure_details.h"
#include "engine/session_hold.h"
#include "engine/update_session.h"
#include "testkit/fake_device.h"
#include "tests/engine/engine_fixture.h"

namespace kvtest {
namespace {

class SessionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    m_image = m_dir / "image.mot";
    writeFile(m_image, "S1130000000102030405060708090A0B0C0D0E0F64\nS9030000FC\n");
    // OpenPort hands out the scripted device the fixture made.
    m_spare = std::move(g_job.m_hComm);
    SetPortOpener([this](const std::string& name) {
      kv::PortOpenResult result;
      m_openedNames.push_back(name);
      if (name == "COM1") {
        result.port = std::move(m_spare);
      } else {
        result.error = kv::PortError::NotFound;
        result.message = "no such device";
      }
      return result;
    });
    m_port->setResponder(std::ref(m_device));
  }

  StartOutcome start(std::optional<std::string> port = std::string("COM1")) {
    return startUpdate({m_image.string(), port, {}}).start;
  }

  std::filesystem::path m_image;
  std::unique_ptr<kv::SerialPort> m_spare;
  std::vector<std::string> m_openedNames;
  FakeDevice m_device;
};

TEST_F(SessionTest, HandshakeOpensEverythingAndConfiguresThePort) {
  m_port->setResponder([](const std::string& written, ScriptedPort& port) {
    port.arrive(written == "at\r" ? "OK\r\n" : "UPDATE READY\r\n");
  });
  EXPECT_EQ(start(), StartOutcome::Ready);
  EXPECT_EQ(m_port->writes(), (std::vector<std::string>{"at\r", "!!download2cf\r"}));
  EXPECT_EQ(m_port->settings().baudRate, 115200u);
  EXPECT_EQ(m_port->settings().byteSize, 8);
  EXPECT_EQ(m_port->settings().parity, 0);
  EXPECT_EQ(m_port->settings().stopBits, 0);
  EXPECT_TRUE(m_port->purged());
  EXPECT_TRUE(g_job.m_motFile.isOpen());
  EXPECT_TRUE(g_job.m_logFile.isOpen());
  EXPECT_EQ(g_job.m_strComPort, "COM1");
  EXPECT_EQ(g_job.m_nLineTotal, 2);
  // 500 ms attention poll, 400 ms short-write pause, 200 ms ready pause.
  EXPECT_EQ(elapsedMs(), 1100);
}

TEST_F(SessionTest, NoImageChosen) {
  EXPECT_EQ(startUpdate({std::nullopt, std::string("COM1"), {}}).start, StartOutcome::NoImage);
  EXPECT_TRUE(m_openedNames.empty());
  EXPECT_FALSE(std::filesystem::exists(g_job.m_strLogPath));
}

TEST_F(SessionTest, NoPortSelectedLeavesTheStartMarkerOnDisk) {
  EXPECT_EQ(start(std::nullopt), StartOutcome::NoPortSelected);
  EXPECT_FALSE(g_job.m_motFile.isOpen());
  EXPECT_FALSE(g_job.m_logFile.isOpen());
  EXPECT_EQ(readFile(g_job.m_strLogPath).size(), 21u);
}

TEST_F(SessionTest, PortThatCannotBeOpened) {
  EXPECT_EQ(start(std::string("COM200")), StartOutcome::PortOpenFailed);
  EXPECT_EQ(m_openedNames, std::vector<std::string>{"COM200"});
  EXPECT_FALSE(g_job.m_motFile.isOpen());
  EXPECT_FALSE(g_job.m_logFile.isOpen());
  EXPECT_EQ(g_job.m_portOpen.message, "no such device");
}

// Without its raw mode a POSIX line is cooked: CR turns into LF and bytes are
// held back for a line end, so the update must not go on over it.
TEST_F(SessionTest, PortWhoseSettingsCannotBeSetIsNotUsed) {
  m_port->failSettings(true);
  EXPECT_EQ(start(), StartOutcome::PortOpenFailed);
  EXPECT_TRUE(m_port->writes().empty());
  EXPECT_FALSE(m_port->isOpen());
  EXPECT_FALSE(g_job.m_motFile.isOpen());
  EXPECT_FALSE(g_job.m_logFile.isOpen());
  EXPECT_EQ(g_job.m_portOpen.error, kv::PortError::Io);
  EXPECT_EQ(g_job.m_portOpen.message.rfind(m_port->lastErrorText() + " (setting 115200 baud", 0),
            0u);
}

TEST_F(SessionTest, SilentDeviceEndsTheStartAfterTheAttentionWait) {
  m_port->setResponder({});
  const UpdateOutcome silent = startUpdate({m_image.string(), "COM1", {}});
  EXPECT_EQ(silent.start, StartOutcome::CommandFailed);
  EXPECT_EQ(silent.portFailure, kv::PortError::None);
  EXPECT_EQ(m_port->writes(), std::vector<std::string>{"at\r"});
  EXPECT_EQ(elapsedMs(), 60000);
  EXPECT_FALSE(m_port->isOpen());
  EXPECT_FALSE(g_job.m_motFile.isOpen());
  EXPECT_EQ(readFile(g_job.m_strLogPath),
            "****[LOG START]****\r\n****[SEND_DATA]****\r\nat\r[INTERVAL OVER]\r\n");
}

// Told apart from a silent device, so that the window can say what happened.
TEST_F(SessionTest, DeviceGoneDuringTheOpeningCommandsIsRecorded) {
  m_port->setResponder([](const std::string&, ScriptedPort& port) { port.hangUp(); });
  const UpdateOutcome gone = startUpdate({m_image.string(), "COM1", {}});
  EXPECT_EQ(gone.start, StartOutcome::CommandFailed);
  EXPECT_EQ(gone.portFailure, kv::PortError::Disconnected);
  EXPECT_EQ(gone.logPath, g_job.m_strLogPath);
  EXPECT_FALSE(m_port->isOpen());
}

TEST_F(SessionTest, DownloadCommandUnanswered) {
  m_port->setResponder([](const std::string& written, ScriptedPort& port) {
    if (written == "at\r") {
      port.arrive("OK\r\n");
    }
  });
  EXPECT_EQ(start(), StartOutcome::CommandFailed);
  EXPECT_FALSE(m_port->isOpen());
}

TEST_F(SessionTest, FailedStartSaysWhichStepAndTheReason) {
  const UpdateOutcome missing = startUpdate({(m_dir / "none.mot").string(), "COM1", {}});
  EXPECT_EQ(missing.start, StartOutcome::NoImage);
  EXPECT_NE(missing.imageError, "");
  EXPECT_EQ(missing.result, std::nullopt);
  EXPECT_TRUE(m_openedNames.empty());

  const UpdateOutcome noPort = startUpdate({m_image.string(), "COM200", {}});
  EXPECT_EQ(noPort.start, StartOutcome::PortOpenFailed);
  EXPECT_EQ(noPort.portError, "no such device");
  EXPECT_EQ(noPort.portFailure, kv::PortError::NotFound);
  EXPECT_EQ(noPort.imageError, "");
  EXPECT_EQ(noPort.linesTotal, 2);
  EXPECT_EQ(noPort.result, std::nullopt);
  EXPECT_FALSE(g_job.m_logFile.isOpen());
  // The choice went into the job as the window program keeps it.
  EXPECT_EQ(g_job.m_strMotPath, m_image.string());
  EXPECT_TRUE(g_job.m_bMotChosen);
}

// A start refused for a file is headed by that file, not by a missing choice.
TEST(Messages, StartFailureHeadlineNamesTheFileAtFault) {
  const struct {
    StartOutcome start;
    FileAtFault file;
    const char* headline;
  } cases[] = {
      {StartOutcome::NoImage, FileAtFault::None, "MOTファイルが選択されていません"},
      {StartOutcome::NoImage, FileAtFault::Image, "MOTファイルを読み込めません"},
      {StartOutcome::NoImage, FileAtFault::Log, "ログファイルを作成できません"},
      {StartOutcome::NoImage, FileAtFault::Record, "更新記録のファイルを使えません"},
      {StartOutcome::PortOpenFailed, FileAtFault::None, "COMポートが開けません"},
  };
  for (const auto& c : cases) {
    UpdateOutcome outcome;
    outcome.start = c.start;
    outcome.fileAtFault = c.file;
    EXPECT_STREQ(startFailureHeadline(outcome), c.headline) << static_cast<int>(c.file);
  }
}

TEST(Messages, StartAndResultTexts) {
  EXPECT_STREQ(startFailureMessage(StartOutcome::NoImage), "MOTファイルが選択されていません");
  EXPECT_STREQ(startFailureMessage(StartOutcome::NoPortSelected), "COMポートが開けません");
  EXPECT_STREQ(startFailureMessage(StartOutcome::CommandFailed), "コマンド送信エラー");
  EXPECT_EQ(startFailureMessage(StartOutcome::Ready), nullptr);
  EXPECT_STREQ(resultMessage(3), "MOTデータ送信エラー [SUN ERROR]受信");
  EXPECT_STREQ(resultMessage(7), "MOTデータ送信エラー Sect Erase処理\xE3\x80\x80タイムアウト");
  EXPECT_EQ(resultMessage(8), nullptr);
  EXPECT_EQ(resultMessage(-1), nullptr);
}

// The parts of the outcome these tests look at, with the result as its number.
TEST_F(SessionTest, StopLeftByAnEarlierUpdateDoesNotCutTheStartShort) {
  g_job.m_bStopRequested = true;
  EXPECT_EQ(start(), StartOutcome::Ready);
  EXPECT_EQ(m_port->writes(), (std::vector<std::string>{"at\r", "!!download2cf\r"}));
}

struct FinishReport {
  int result = 0;
  bool logDeleted = false;
  std::string logDeleteError;
  UpdateOutcome outcome;
};

// Runs a whole update the way the progress window does: worker, polls, finish.
class WorkerTest : public SessionTest {
 protected:
  // `whileShown` runs while the result is up; `closingNote` as a front end gives it.
  FinishReport runToEnd(std::vector<std::string>& steps,
                        const std::function<void()>& whileShown = {},
                        const ClosingNote& closingNote = {}) {
    EXPECT_TRUE(startUploadWorker());
    while (!uploadWorkerEnded()) {
      std::this_thread::yield();
    }
    const UpdateOutcome outcome =
        finishUpdate({true, [&] { steps.push_back("timer"); },
                      [&](const UpdateOutcome& shown) {
                        steps.push_back("show " + std::to_string(static_cast<int>(*shown.result)) +
                                        (m_port->isOpen() ? " port open" : "") +
                                        (g_job.m_logFile.isOpen() ? " log open" : ""));
                        if (whileShown) {
                          whileShown();
                        }
                      }},
                     closingNote);
    return {static_cast<int>(*outcome.result), outcome.logDeleted, outcome.logDeleteError, outcome};
  }
};

TEST_F(WorkerTest, SuccessDeletesTheLogAfterTheMessage) {
  ASSERT_EQ(start(), StartOutcome::Ready);
  std::vector<std::string> steps;
  const FinishReport report = runToEnd(steps);
  EXPECT_EQ(report.result, 1);
  EXPECT_EQ(steps, (std::vector<std::string>{"timer", "show 1 log open"}));
  EXPECT_TRUE(report.logDeleted);
  EXPECT_FALSE(std::filesystem::exists(g_job.m_strLogPath));
  EXPECT_FALSE(g_job.m_motFile.isOpen());
  EXPECT_EQ(g_hUploadThread, nullptr);
}

TEST_F(WorkerTest, FinishedUpdateRecordsItsLines) {
  ASSERT_EQ(start(), StartOutcome::Ready);
  std::vector<std::string> steps;
  const UpdateOutcome outcome = runToEnd(steps).outcome;
  EXPECT_EQ(outcome.result, UploadResult::Updated);
  EXPECT_EQ(outcome.linesSent, 2);
  EXPECT_EQ(outcome.linesTotal, 2);
  EXPECT_EQ(outcome.transferError, "");
  EXPECT_EQ(outcome.logWriteError, std::nullopt);
  EXPECT_TRUE(outcome.logDeleted);
  EXPECT_FALSE(outcome.stoppedByUser);
}

TEST_F(WorkerTest, StopAskedForDuringTheTransferIsRecorded) {
  m_port->setResponder([this](const std::string& written, ScriptedPort& port) {
    if (written.rfind("S1", 0) == 0) {
      g_job.m_bStopRequested = true;
    }
    m_device(written, port);
  });
  ASSERT_EQ(start(), StartOutcome::Ready);
  std::vector<std::string> steps;
  const UpdateOutcome outcome = runToEnd(steps).outcome;
  EXPECT_EQ(outcome.result, UploadResult::NoVerdict);
  EXPECT_TRUE(outcome.stoppedByUser);
  EXPECT_EQ(outcome.transferError, "stopped by the user");
  EXPECT_EQ(outcome.linesSent, 1);  // the stop is seen before the second line
}

TEST_F(WorkerTest, WorkerThatCouldNotStartHasAResultOfItsOwn) {
  ASSERT_EQ(start(), StartOutcome::Ready);
  // Left by an earlier update: none of it belongs to this one.
  g_job.m_strTransferError = "stopped by the user";
  g_job.m_nLineNo = 5;
  std::vector<std::string> shown;
  const UpdateOutcome outcome = finishUpdate(
      {false, {}, [&](const UpdateOutcome& o) { shown.push_back(resultMessage(*o.result)); }});
  EXPECT_EQ(outcome.result, UploadResult::WorkerNotStarted);
  EXPECT_EQ(shown, std::vector<std::string>{"転送を開始できません"});
  EXPECT_EQ(outcome.linesSent, 0);
  EXPECT_EQ(outcome.transferError, "");
  EXPECT_FALSE(m_port->isOpen());
  EXPECT_FALSE(g_job.m_logFile.isOpen());
  EXPECT_FALSE(g_job.m_motFile.isOpen());
  EXPECT_TRUE(std::filesystem::exists(g_job.m_strLogPath));
}

TEST_F(WorkerTest, FailureKeepsTheLog) {
  m_device.verdict = "DOWNLOAD ERROR\r\n";
  ASSERT_EQ(start(), StartOutcome::Ready);
  std::vector<std::string> steps;
  EXPECT_EQ(runToEnd(steps).result, 5);
  EXPECT_TRUE(std::filesystem::exists(g_job.m_strLogPath));
  EXPECT_FALSE(g_job.m_logFile.isOpen());
  EXPECT_FALSE(g_job.m_motFile.isOpen());
}

TEST_F(WorkerTest, LogAlreadyGoneAfterASuccessIsNoFailure) {
  ASSERT_EQ(start(), StartOutcome::Ready);
  std::vector<std::string> steps;
  std::filesystem::remove(g_job.m_strLogPath);
  const FinishReport report = runToEnd(steps);
  EXPECT_EQ(report.result, 1);
  EXPECT_FALSE(report.logDeleted);
  EXPECT_EQ(report.logDeleteError, "");
  EXPECT_FALSE(g_job.m_motFile.isOpen());
}

TEST_F(WorkerTest, LogSentToADeviceIsNotRemovedAfterASuccess) {
  // A private copy of /dev/null, so that a regression cannot take the real one.
  const auto device = m_dir / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
    GTEST_SKIP() << "mknod needs root";
  }
  g_job.m_strLogPath = device.string();
  ASSERT_EQ(start(), StartOutcome::Ready);
  std::vector<std::string> steps;
  EXPECT_EQ(runToEnd(steps).result, 1);
  EXPECT_TRUE(std::filesystem::is_character_file(device));
}

// Keeps the files of `folder` from being removed, even by root (an
// append-only folder); false where neither the file system nor the user can.
bool holdFiles(const std::filesystem::path& folder, bool hold) {
  bool held = false;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int flags = 0;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags = hold ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
    held = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && hold;
  }
  if (fd >= 0) {
    ::close(fd);
  }
  // Without the flag, a folder without write permission does it for others than root.
  ::chmod(folder.c_str(), hold ? 0555 : 0755);
  return held || (hold && ::geteuid() != 0);
}

// The record names the log whenever the log stays, whatever the result.
class RecordedLogTest : public WorkerTest {
 protected:
  StartOutcome startRecorded() {
    UpdateRequest request{m_image.string(), std::string("COM1"), {}};
    request.record = true;
    request.recordPath = (m_dir / "updates.jsonl").string();
    return startUpdate(request).start;
  }
  // The "log" of the record's one line.
  nlohmann::json recordedLog() {
    const std::string text = readFile((m_dir / "updates.jsonl").string());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    return nlohmann::json::parse(text.substr(0, text.find('\n'))).value("log", nlohmann::json());
  }
};

TEST_F(RecordedLogTest, SuccessWhoseLogWentNamesNone) {
  ASSERT_EQ(startRecorded(), StartOutcome::Ready);
  std::vector<std::string> steps;
  EXPECT_EQ(runToEnd(steps).result, 1);
  EXPECT_TRUE(recordedLog().is_null());
}

TEST_F(RecordedLogTest, FailureNamesItsLog) {
  m_device.verdict = "DOWNLOAD ERROR\r\n";
  ASSERT_EQ(startRecorded(), StartOutcome::Ready);
  std::vector<std::string> steps;
  EXPECT_EQ(runToEnd(steps).result, 5);
  EXPECT_EQ(recordedLog(), g_job.m_strLogPath);
}

TEST_F(RecordedLogTest, SuccessKeptForItsClosingNoteNamesItsLog) {
  ASSERT_EQ(startRecorded(), StartOutcome::Ready);
  std::vector<std::string> steps;
  const FinishReport report =
      runToEnd(steps, {}, [](const UpdateOutcome&) { return std::string("no one read it\n"); });
  EXPECT_EQ(report.result, 1);
  ASSERT_TRUE(std::filesystem::exists(g_job.m_strLogPath));
  EXPECT_EQ(recordedLog(), g_job.m_strLogPath);
}

// A success whose log the system would not remove: whether its line was
// written while the result was shown, and the log it names.
struct HeldLogSuccess {
  bool recordedWhileShown = false;
  nlohmann::json log;
};

class HeldLogTest : public RecordedLogTest {
 protected:
  void SetUp() override {
    RecordedLogTest::SetUp();
    m_folder = m_dir / "held";
    const auto probe = m_folder / "probe";
    std::filesystem::create_directories(m_folder);
    writeFile(probe, "x");
    std::error_code removed;
    const bool canHold = holdFiles(m_folder, true) && !std::filesystem::remove(probe, removed);
    holdFiles(m_folder, false);
    if (!canHold) {
      GTEST_SKIP() << "this file system cannot keep a file from being removed";
    }
  }
  HeldLogSuccess run(const ClosingNote& closingNote) {
    g_job.m_strLogPath = (m_folder / "KVuploader_Log.txt").string();
    EXPECT_EQ(startRecorded(), StartOutcome::Ready);
    HeldLogSuccess seen;
    std::vector<std::string> steps;
    const FinishReport report = runToEnd(
        steps,
        [&] {
          seen.recordedWhileShown = std::filesystem::exists(m_dir / "updates.jsonl");
          holdFiles(m_folder, true);
        },
        closingNote);
    holdFiles(m_folder, false);
    EXPECT_EQ(report.result, 1);
    EXPECT_FALSE(report.logDeleted);
    EXPECT_NE(report.logDeleteError, "");
    seen.log = recordedLog();
    return seen;
  }
  std::filesystem::path m_folder;
};

// The command line may keep a success's log (its output gone), so its line
// waits for the log's fate and names the log that stayed.
TEST_F(HeldLogTest, CommandLineNamesTheLogThatStayed) {
  const HeldLogSuccess seen = run([](const UpdateOutcome&) { return std::string(); });
  EXPECT_FALSE(seen.recordedWhileShown);
  EXPECT_EQ(seen.log, g_job.m_strLogPath);
}

// A window's result box may stay up until the program is killed: the line is
// written before it, as a success whose log is to go.
TEST_F(HeldLogTest, WindowRecordsBeforeItsResultBox) {
  const HeldLogSuccess seen = run({});
  EXPECT_TRUE(seen.recordedWhileShown);
  EXPECT_TRUE(seen.log.is_null());
}

// A lock on the session that says what was asked of it.
class FakeInhibitor final : public kv::SessionInhibitor {
 public:
  FakeInhibitor(std::vector<std::string>& events, std::string refusal, const ScriptedPort& port)
      : m_events(events), m_refusal(std::move(refusal)), m_port(port) {}
  std::string hold(const std::string& why) override {
    m_events.push_back("hold " + why + " after " + std::to_string(m_port.writes().size()) +
                       " writes");
    return m_refusal;
  }
  void release() override {
    m_events.push_back(std::string("release") + (m_port.isOpen() ? " port open" : ""));
  }

 private:
  std::vector<std::string>& m_events;
  std::string m_refusal;
  const ScriptedPort& m_port;
};

class SessionHoldTest : public WorkerTest {
 protected:
  // The front end's lock, refusing with `refusal` when it is not empty.
  void install(const std::string& refusal = {}) {
    installSessionHold(std::make_unique<FakeInhibitor>(m_events, refusal, *m_port),
                       [](const std::string& port) { return "writing " + port; });
  }
  void TearDown() override {
    installSessionHold(nullptr, {});
    WorkerTest::TearDown();
  }
  std::vector<std::string> m_events;
};

TEST_F(SessionHoldTest, HeldFromThePortsOpeningUntilItIsClosedAgain) {
  install();
  ASSERT_EQ(start(), StartOutcome::Ready);
  EXPECT_EQ(m_events, std::vector<std::string>{"hold writing COM1 after 0 writes"});
  std::vector<std::string> steps;
  EXPECT_EQ(runToEnd(steps, [this] { m_events.push_back("result shown"); }).result, 1);
  EXPECT_EQ(m_events, (std::vector<std::string>{"hold writing COM1 after 0 writes", "release",
                                                "result shown"}));
}

TEST_F(SessionHoldTest, AStartThatFailsAfterTheOpeningReleasesIt) {
  install();
  m_port->setResponder({});
  EXPECT_EQ(start(), StartOutcome::CommandFailed);
  EXPECT_EQ(m_events, (std::vector<std::string>{"hold writing COM1 after 0 writes", "release"}));
}

TEST_F(SessionHoldTest, APortThatCannotBeOpenedHoldsNothing) {
  install();
  EXPECT_EQ(start(std::string("COM200")), StartOutcome::PortOpenFailed);
  EXPECT_TRUE(m_events.empty());
}

// The log holds the exchange's entries alone, so a refused lock is a warning
// of the outcome, shown and recorded as the others are.
TEST_F(SessionHoldTest, ALockRefusedLetsTheUpdateGoOnWithAWarning) {
  install("no logind on this machine");
  m_device.verdict = "DOWNLOAD ERROR\r\n";  // so that the log stays
  const UpdateOutcome started = startUpdate({m_image.string(), std::string("COM1"), {}});
  ASSERT_EQ(started.start, StartOutcome::Ready);
  EXPECT_EQ(started.warnings,
            std::vector<std::string>{"no inhibitor lock could be taken, so logging off or "
                                     "shutting down will not wait for this update: no logind on "
                                     "this machine"});
  std::vector<std::string> steps;
  EXPECT_EQ(runToEnd(steps).result, 5);
  const std::string log = readFile(g_job.m_strLogPath);
  EXPECT_EQ(log.rfind("****[LOG START]****\r\n****[SEND_DATA]****\r\nat\r", 0), 0u) << log;
}

}  // namespace
}  // namespace kvtest
