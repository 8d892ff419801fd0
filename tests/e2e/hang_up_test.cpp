// A closed terminal never stops an update: the updater runs in a session of
// its own whose controlling terminal is a pseudo-terminal, and the test
// closes that terminal in the middle of the transfer, as a closed window or
// a killed tmux session does. The update goes on to its end; its log and
// its record line say that the terminal went away.

#include <signal.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_fixture.h"

namespace kve2e {
namespace {

using json = nlohmann::json;

constexpr char kHungUpInLog[] = "SIGHUP at line ";
constexpr char kWentOn[] = ": the terminal went away; the update went on";

std::vector<json> recordLines(const std::string& file) {
  std::vector<json> lines;
  std::istringstream text(readFile(file));
  for (std::string line; std::getline(text, line);) {
    lines.push_back(json::parse(line, nullptr, false));
  }
  return lines;
}

class HangUp : public E2eTest {
 protected:
  // The updater with `args` as the leader of a session whose controlling
  // terminal is m_terminal (stdin and stderr on it).
  void startInSession(const std::vector<std::string>& args) {
    m_setup = cliSetup(args, "run");
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "exec /usr/bin/setsid -w -c \"$0\" \"$@\" <&2"};
    argv.insert(argv.end(), m_setup.argv.begin(), m_setup.argv.end());
    m_setup.argv = argv;
    m_setup.stderrFd = m_terminal.slave();
    ASSERT_TRUE(m_cli.start(m_setup));
  }
  // Waits until `log` has grown past the opening commands: lines are going out.
  void awaitTransfer(const std::string& log) {
    for (int tries = 0; tries < 400 && readFile(log).size() < 2000; ++tries) {
      std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_GE(readFile(log).size(), 2000u) << log;
  }

  Terminal m_terminal;
  ChildSetup m_setup;
  ChildProcess m_cli;
};

TEST_F(HangUp, ASingleUpdateRunsToItsEndAndSaysSo) {
  startDevice({"--baud", "115200", "--sector-size", "0"});
  const std::string image = makeImage(500);
  startInSession({"--port", "COM1", "--record", path("record.jsonl"), image});
  awaitTransfer(logPath());
  m_terminal.hangUp();
  EXPECT_EQ(m_cli.wait(milliseconds(60'000)), 0);
  EXPECT_TRUE(sameImage(image, flashedPath()));
  // Kept, as the one place left that tells how the update ended.
  const std::string log = readFile(logPath());
  const size_t note = log.find(kHungUpInLog);
  ASSERT_NE(note, std::string::npos) << log.substr(log.size() > 600 ? log.size() - 600 : 0);
  EXPECT_NE(log.find(kWentOn, note), std::string::npos);
  EXPECT_NE(log.find("[KVUPLOADER-CLI] result: updated (1), 502 of 502 lines sent", note),
            std::string::npos)
      << log.substr(note);
  const std::vector<json> lines = recordLines(path("record.jsonl"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["resultName"], "updated");
  EXPECT_EQ(lines[0]["signals"], json::array({"SIGHUP"}));
  EXPECT_TRUE(lines[0]["stopSignal"].is_null());
  EXPECT_EQ(lines[0]["log"], logPath());
}

TEST_F(HangUp, EveryPortOfABatchRunsToItsEnd) {
  const std::vector<std::string> ports = {"COM1", "COM2"};
  for (const std::string& port : ports) {
    startDevice({"--baud", "115200", "--sector-size", "0"}, port);
  }
  const std::string image = makeImage(500);
  startInSession({"--port", "COM1", "--port", "COM2", "--record", path("record.jsonl"), image});
  for (const std::string& port : ports) {
    awaitTransfer(path("KVuploader_Log." + port + ".txt"));
  }
  m_terminal.hangUp();
  EXPECT_EQ(m_cli.wait(milliseconds(60'000)), 0);
  for (const std::string& port : ports) {
    SCOPED_TRACE(port);
    EXPECT_TRUE(sameImage(image, flashedPath(port)));
    const std::string log = readFile(path("KVuploader_Log." + port + ".txt"));
    EXPECT_NE(log.find(kWentOn), std::string::npos) << log.substr(log.size() - 400);
  }
  const std::vector<json> lines = recordLines(path("record.jsonl"));
  ASSERT_EQ(lines.size(), 2u);
  for (const json& line : lines) {
    EXPECT_EQ(line["resultName"], "updated") << line;
    EXPECT_EQ(line["signals"], json::array({"SIGHUP"})) << line;
  }
}

}  // namespace
}  // namespace kve2e
