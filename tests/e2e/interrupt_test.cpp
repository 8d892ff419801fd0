// Ctrl-C during a transfer, and the progress bar that shows it, with the
// updater's stderr on a terminal.

#include <signal.h>

#include <nlohmann/json.hpp>
#include <thread>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "tests/e2e/e2e_fixture.h"

namespace kve2e {
namespace {

constexpr char kWarning[] = "press Ctrl-C again to stop it; the device will need a new update";

class Interrupt : public E2eTest {
 protected:
  // Paced as on a real line: 200 records take a second or two.
  void SetUp() override {
    E2eTest::SetUp();
    startDevice({"--baud", "115200", "--sector-size", "0"});
  }
  void startCli(int records, const std::vector<std::string>& extra = {}) {
    m_image = makeImage(records);
    std::vector<std::string> args = {"--port", "COM1", m_image};
    args.insert(args.end(), extra.begin(), extra.end());
    m_setup = cliSetup(args, "run");
    m_setup.stderrFd = m_terminal.slave();
    ASSERT_TRUE(m_cli.start(m_setup));
    m_terminal.closeSlave();
  }
  // Waits for the bar to show lines going out: the transfer is under way.
  void awaitTransfer() {
    const std::string& seen = m_terminal.readUntil("lines", milliseconds(20'000));
    ASSERT_NE(seen.find("lines"), std::string::npos) << seen;
  }
  int finish() {
    const int status = m_cli.wait(milliseconds(60'000));
    m_terminal.readUntil("\x04", milliseconds(2000));  // what is left, until the pty closes
    return status;
  }

  std::string m_image;
  Terminal m_terminal;
  ChildSetup m_setup;
  ChildProcess m_cli;
};

TEST_F(Interrupt, OneCtrlCWarnsAndTheUpdateGoesOn) {
  startCli(200);
  awaitTransfer();
  m_cli.signal(SIGINT);
  EXPECT_EQ(finish(), 0);
  const std::string& shown = m_terminal.received();
  EXPECT_NE(shown.find(kWarning), std::string::npos) << shown;
  EXPECT_EQ(readFile(m_setup.stdoutPath), std::string(resultMessage(1)) + "\n");
  EXPECT_TRUE(sameImage(m_image, flashedPath()));
  EXPECT_FALSE(fileExists(logPath()));
}

TEST_F(Interrupt, SecondCtrlCStopsAndKeepsTheLog) {
  startCli(200);
  awaitTransfer();
  m_cli.signal(SIGINT);
  m_terminal.readUntil(kWarning, milliseconds(5000));
  m_cli.signal(SIGINT);
  EXPECT_EQ(finish(), 130);
  const std::string& shown = m_terminal.received();
  EXPECT_NE(shown.find(resultMessage(6)), std::string::npos) << shown;
  EXPECT_NE(shown.find("stopped by the user at line"), std::string::npos) << shown;
  EXPECT_NE(shown.find("log kept: " + logPath()), std::string::npos) << shown;
  EXPECT_TRUE(fileExists(logPath()));
  EXPECT_FALSE(fileExists(flashedPath())) << "a stopped update must not restart the device";
}

TEST_F(Interrupt, ProgressBarOnATerminal) {
  startCli(200);
  EXPECT_EQ(finish(), 0);
  const std::string& shown = m_terminal.received();
  // Redrawn in place, the last drawing at 100% left on its own line.
  EXPECT_GT(std::count(shown.begin(), shown.end(), '\r'), 5) << shown;
  const size_t last = shown.rfind('\r', shown.rfind("100%"));
  ASSERT_NE(last, std::string::npos) << shown;
  const std::string final = shown.substr(last + 1);
  for (const char* part : {"100% [", "202/202 lines", " elapsed", "00:00 left", "/s"}) {
    EXPECT_NE(final.find(part), std::string::npos) << part << " in " << final;
  }
  EXPECT_NE(final.find('\n'), std::string::npos);
}

TEST_F(Interrupt, ThirdCtrlCReportsTheLinesReached) {
  startCli(400, {"--json"});
  awaitTransfer();
  for (int i = 0; i < 3; ++i) {
    m_cli.signal(SIGINT);
    std::this_thread::sleep_for(milliseconds(50));
  }
  const int status = finish();
  const std::string json = readFile(m_setup.stdoutPath);
  EXPECT_EQ(status, 130) << json;
  EXPECT_NE(json.find("\"outcome\":\"stopped\""), std::string::npos) << json;
  EXPECT_EQ(json.find("\"linesSent\":0,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"linesTotal\":402,"), std::string::npos) << json;
}

TEST_F(Interrupt, BarFollowsAResizedTerminal) {
  m_terminal.resize(120);
  startCli(400);
  awaitTransfer();
  m_terminal.resize(40);
  m_terminal.readUntil("elapsed", milliseconds(1000));  // drawn before the resize
  const size_t resized = m_terminal.received().size() + 1;
  EXPECT_EQ(finish(), 0);
  // Read after the resize: every drawing fits 39 columns, has no bar and ends
  // in a whole figure.
  std::string shown = m_terminal.received().substr(std::min(resized, m_terminal.received().size()));
  shown = shown.substr(shown.find('\r') + 1);
  size_t drawings = 0;
  for (size_t at = 0; at < shown.size();) {
    const size_t end = std::min(shown.find_first_of("\r\n", at), shown.size());
    std::string drawing = shown.substr(at, end - at);
    drawing.erase(drawing.find_last_not_of(' ') + 1);
    at = end + 1;
    if (drawing.empty() || drawing.find('%') == std::string::npos) {
      continue;
    }
    ++drawings;
    EXPECT_LE(drawing.size(), 39u) << drawing;
    EXPECT_EQ(drawing.find('['), std::string::npos) << drawing;
    EXPECT_TRUE(drawing.ends_with(" left") || drawing.ends_with(" elapsed") ||
                drawing.ends_with(" lines"))
        << drawing;
  }
  EXPECT_GT(drawings, 0u) << shown;
}

// A signal's line in the record: the first one, parsed.
nlohmann::json recordLine(const std::string& record) {
  const std::string text = readFile(record);
  return nlohmann::json::parse(text.substr(0, text.find('\n')), nullptr, false);
}

// A request to end (SIGTERM) lets the image finish first; a second one stops
// the update after its current exchange, with 128 + the signal. A hang-up
// (SIGHUP) stops nothing. Each says so in the log and in the record.
struct SignalCase {
  const char* name;
  std::vector<int> signals;
  int status;
  const char* shown;   // on the terminal
  const char* logged;  // in the log's end
  const char* stopSignal;
};

// Its name in the test's name, for ctest.
void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name << " x" << c.signals.size();
}

class SignalDuringTransfer : public Interrupt, public testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringTransfer, EndsAsTheSignalAsks) {
  const SignalCase& c = GetParam();
  const std::string record = path("record.jsonl");
  startCli(400, {"--json", "--record", record});
  awaitTransfer();
  std::this_thread::sleep_for(milliseconds(300));  // some lines into the image
  for (const int number : c.signals) {
    m_cli.signal(number);
    std::this_thread::sleep_for(milliseconds(200));
  }
  EXPECT_EQ(finish(), c.status);
  EXPECT_NE(m_terminal.received().find(c.shown), std::string::npos) << m_terminal.received();
  const std::string log = readFile(logPath());
  EXPECT_NE(log.find(c.logged), std::string::npos) << log.substr(log.size() - 400);
  EXPECT_EQ(fileExists(flashedPath()), c.status == 0);
  const nlohmann::json line = recordLine(record);
  EXPECT_EQ(line["resultName"], c.status == 0 ? "updated" : "stopped") << line;
  EXPECT_EQ(line["signals"], nlohmann::json::array({c.name})) << line;
  EXPECT_EQ(line["stopSignal"], c.stopSignal ? nlohmann::json(c.stopSignal) : nlohmann::json())
      << line;
  EXPECT_EQ(line["stoppedByUser"], false) << line;
  if (c.status != 0) {
    const std::string json = readFile(m_setup.stdoutPath);
    EXPECT_NE(json.find("\"outcome\":\"stopped\""), std::string::npos) << json;
    EXPECT_NE(json.find(std::string("stopped by ") + c.name + " at line"), std::string::npos)
        << json;
    // Complete: the last line sent has its reply in the log.
    const size_t lastSend = log.rfind("****[SEND_DATA]****");
    ASSERT_NE(lastSend, std::string::npos) << log;
    EXPECT_NE(log.find("****[RECIEVE_DATA rcvbuf]****", lastSend), std::string::npos)
        << log.substr(lastSend);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalDuringTransfer,
    testing::Values(
        SignalCase{"SIGTERM",
                   {SIGTERM},
                   0,
                   "SIGTERM: the update finishes its image first (60 s at most, then it stops)",
                   ": the update was asked to end; it finished its image first",
                   nullptr},
        SignalCase{"SIGTERM",
                   {SIGTERM, SIGTERM},
                   128 + SIGTERM,
                   "stopped by SIGTERM: stopping; the device needs a new update",
                   "result: stopped (6)",
                   "SIGTERM"},
        SignalCase{"SIGHUP",
                   {SIGHUP},
                   0,
                   "lines",
                   ": the terminal went away; the update went on",
                   nullptr}),
    [](const testing::TestParamInfo<SignalCase>& info) {
      return std::string(info.param.name) + "x" + std::to_string(info.param.signals.size());
    });

TEST_F(Interrupt, QuietShowsNoBar) {
  startCli(20, {"--quiet"});
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(m_terminal.received(), "");
}

}  // namespace
}  // namespace kve2e

namespace kve2e {
namespace {

// The device announces an erase and never ends it: the exchange would wait
// 200 s for it, but a stop ends the update within about a second.
TEST_F(E2eTest, TwoCtrlCsEndAHungEraseWithinASecond) {
  startDevice({"--erase-hang"});
  Terminal terminal;
  const std::string image = makeImage(4);
  ChildSetup setup = cliSetup({"--port", "COM1", image}, "run");
  setup.stderrFd = terminal.slave();
  ChildProcess cli;
  ASSERT_TRUE(cli.start(setup));
  terminal.closeSlave();
  ASSERT_NE(terminal.readUntil("lines", milliseconds(20'000)).find("lines"), std::string::npos);
  std::this_thread::sleep_for(milliseconds(1500));  // well into the erase's wait
  cli.signal(SIGINT);
  terminal.readUntil(kWarning, milliseconds(5000));
  const auto stopAsked = std::chrono::steady_clock::now();
  cli.signal(SIGINT);
  EXPECT_EQ(cli.wait(milliseconds(10'000)), 130);
  EXPECT_LT(std::chrono::steady_clock::now() - stopAsked, milliseconds(2000));
  terminal.readUntil("\x04", milliseconds(2000));
  const std::string& shown = terminal.received();
  EXPECT_NE(shown.find("stopping; the device needs a new update"), std::string::npos) << shown;
  EXPECT_NE(shown.find("stopped by the user at line 2 of " + image), std::string::npos) << shown;
  EXPECT_TRUE(fileExists(logPath()));
}

// Nothing is sent yet: a request to end stops at once, and the update still
// gets its line in the record.
TEST_F(E2eTest, SigtermDuringTheOpeningCommandsEndsAtOnceWithItsRecordLine) {
  startDevice({"--silent"});
  const std::string record = path("record.jsonl");
  ChildSetup setup = cliSetup({"--port", "COM1", "--record", record, makeImage(2)}, "run");
  ChildProcess cli;
  ASSERT_TRUE(cli.start(setup));
  for (int i = 0; i < 500 && !fileExists(logPath()); ++i) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  std::this_thread::sleep_for(milliseconds(200));
  cli.signal(SIGTERM);
  EXPECT_EQ(cli.wait(milliseconds(5000)), 128 + SIGTERM);
  EXPECT_NE(readFile(setup.stderrPath).find("stopped by SIGTERM: stopped at once"),
            std::string::npos)
      << readFile(setup.stderrPath);
  const nlohmann::json line = recordLine(record);
  ASSERT_TRUE(line.is_object()) << readFile(record);
  EXPECT_EQ(line["resultName"], "stopped");
  EXPECT_EQ(line["stopSignal"], "SIGTERM");
  EXPECT_EQ(line["stoppedByUser"], false);
  EXPECT_EQ(line["port"], "COM1");
  EXPECT_EQ(line["log"], logPath());
}

TEST_F(E2eTest, TwoCtrlCsDuringTheOpeningCommandsEndAtOnce) {
  startDevice({"--silent"});  // "at" would wait a minute for an answer
  Terminal terminal;
  ChildSetup setup = cliSetup({"--port", "COM1", makeImage(2)}, "run");
  setup.stderrFd = terminal.slave();
  ChildProcess cli;
  ASSERT_TRUE(cli.start(setup));
  terminal.closeSlave();
  // The log exists once the opening steps have begun, Ctrl-C handling with them.
  for (int i = 0; i < 500 && !fileExists(logPath()); ++i) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  cli.signal(SIGINT);
  EXPECT_NE(terminal.readUntil("press Ctrl-C again", milliseconds(5000)).find("again"),
            std::string::npos);
  cli.signal(SIGINT);
  EXPECT_EQ(cli.wait(milliseconds(5000)), 130);
  EXPECT_NE(terminal.readUntil("new update", milliseconds(2000)).find("stopped at once"),
            std::string::npos)
      << terminal.received();
  EXPECT_TRUE(fileExists(logPath()));
}

}  // namespace
}  // namespace kve2e
