// Several devices from one command: four kvsim devices at once, one that
// reports an error, one that is lost mid-way.

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "tests/e2e/e2e_fixture.h"

namespace kve2e {
namespace {

std::vector<nlohmann::json> recordLines(const std::string& file) {
  std::vector<nlohmann::json> lines;
  std::istringstream text(readFile(file));
  for (std::string line; std::getline(text, line);) {
    lines.push_back(nlohmann::json::parse(line, nullptr, false));
  }
  return lines;
}

class Batch : public E2eTest {
 protected:
  std::string portLog(const std::string& port) const {
    return path("logs/KVuploader_Log." + port + ".txt");
  }
  void startFourDevices() {
    std::filesystem::create_directory(path("logs"));
    startDevice({}, "COM1");
    startDevice({"--error-at", "30"}, "COM2");
    startDevice({"--hangup-at", "60"}, "COM3");
    startDevice({}, "COM4");
  }
  // Waits until `port`'s log (in the scratch folder) shows lines going out,
  // `bytes` of it.
  void awaitTransfer(const std::string& port, size_t bytes = 2000) {
    const std::string log = path("KVuploader_Log." + port + ".txt");
    for (int tries = 0; tries < 400 && readFile(log).size() < bytes; ++tries) {
      std::this_thread::sleep_for(milliseconds(50));
    }
  }
  // The batch's process that updates `port`; -1 when there is none.
  static pid_t portProcess(const ChildProcess& batch, const std::string& port) {
    for (const pid_t pid : batch.children()) {
      std::string args = readFile("/proc/" + std::to_string(pid) + "/cmdline");
      std::replace(args.begin(), args.end(), '\0', ' ');
      if (args.find(" --port " + port + " ") != std::string::npos) {
        return pid;
      }
    }
    return -1;
  }
  // The last line sent has its reply in the log: it was kept whole.
  static void expectComplete(const std::string& log) {
    const size_t lastSend = log.rfind("****[SEND_DATA]****");
    ASSERT_NE(lastSend, std::string::npos) << log;
    EXPECT_NE(log.find("****[RECIEVE_DATA rcvbuf]****", lastSend), std::string::npos)
        << log.substr(lastSend);
  }
};

TEST_F(Batch, FourDevicesOneFailingOneLost) {
  startFourDevices();
  const std::string image = makeImage(200);
  const CliRun run = runCli({"--port", "COM1", "--port", "COM2", "--port", "COM3", "--port", "COM4",
                             "--log-dir", "logs", image});
  EXPECT_EQ(run.status, 14) << run.out << run.err;  // COM2's "ERROR": 10 + 4
  for (const char* row :
       {"COM1     0  202/202", "COM2    14  30/202", "COM3    16  60/202", "COM4     0  202/202"}) {
    EXPECT_NE(run.out.find(row), std::string::npos) << row << " in\n" << run.out;
  }
  EXPECT_NE(run.out.find(resultMessage(4)), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 of 4 ports not updated; exit status 14 from COM2, the first of them"),
            std::string::npos)
      << run.out;
  // Not a terminal: a line per state change.
  for (const char* change : {"COM1: handshake", "COM2: failed (30/202 lines)",
                             "COM3: failed (60/202 lines)", "COM4: done (202/202 lines)"}) {
    EXPECT_NE(run.err.find(change), std::string::npos) << change << " in\n" << run.err;
  }
  EXPECT_FALSE(fileExists(portLog("COM1")));
  EXPECT_FALSE(fileExists(portLog("COM4")));
  EXPECT_TRUE(fileExists(portLog("COM2")));
  EXPECT_TRUE(fileExists(portLog("COM3")));
  EXPECT_TRUE(sameImage(image, flashedPath("COM1")));
  EXPECT_TRUE(sameImage(image, flashedPath("COM4")));
  EXPECT_FALSE(fileExists(flashedPath("COM2")));
  EXPECT_FALSE(fileExists(flashedPath("COM3")));
}

TEST_F(Batch, JsonHasAnObjectPerPortFromAPortList) {
  startFourDevices();
  const std::string image = makeImage(100);
  std::ofstream(path("ports.txt")) << "# the bench\nCOM1\nCOM2\n"
                                   << path("ports/COM3") << "\nCOM4\n";
  const CliRun run = runCli({"--ports-from", "ports.txt", "--log-dir", "logs", "--json", image});
  EXPECT_EQ(run.status, 14) << run.err;
  EXPECT_EQ(run.out.rfind("{\"outcome\":\"failed\",\"exitStatus\":14,\"firstFailingPort\":\"COM2\","
                          "\"ports\":[{\"outcome\":\"updated\",",
                          0),
            0u)
      << run.out;
  EXPECT_NE(run.out.find("\"log\":\"" + portLog("COM2") + "\"}"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"exitStatus\":16,"), std::string::npos) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  EXPECT_TRUE(sameImage(image, flashedPath("COM4")));
}

TEST_F(Batch, OneDeviceUnderTwoNamesIsRefusedBeforeAnythingStarts) {
  startDevice({}, "COM1");
  const CliRun run = runCli({"--port", "COM1", "--port", path("ports/COM1"), makeImage(4)});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(path("ports/COM1") + " and COM1 are the same device"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fileExists(path("KVuploader_Log.COM1.txt")));
  EXPECT_EQ(readFile(path("kvsim-COM1.err")), "");
}

// --force reaches every port: what a single update sends, the batch sends too.
TEST_F(Batch, ForceSendsAFaultyImageToEveryPort) {
  const std::string image = makeImage(4);
  std::string text = readFile(image);
  const size_t secondLineEnd = text.find('\n', text.find('\n') + 1);
  text[secondLineEnd - 1] = text[secondLineEnd - 1] == '0' ? '1' : '0';  // its checksum is wrong
  std::ofstream(image, std::ios::binary) << text;
  // No device behind either name: a port that is tried fails to open.
  const std::vector<std::string> ports = {"--port", path("ports/none1"), "--port",
                                          path("ports/none2")};
  const struct {
    std::vector<std::string> extra;
    int status;
  } cases[] = {{{}, 20}, {{"--force"}, 3}};
  for (const auto& c : cases) {
    std::vector<std::string> args = ports;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back(image);
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.out.find("2 of 2 ports not updated"), std::string::npos) << run.out;
  }
}

TEST_F(Batch, TwoCtrlCsStopEveryPortAndKeepTheirLogsWhole) {
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM1");
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM2");
  Terminal terminal;
  terminal.resize(100);
  ChildSetup setup = cliSetup({"--port", "COM1", "--port", "COM2", makeImage(2000)}, "run");
  setup.stderrFd = terminal.slave();
  ChildProcess cli;
  ASSERT_TRUE(cli.start(setup));
  terminal.closeSlave();
  terminal.readUntil("COM2  sending", milliseconds(20'000));
  std::this_thread::sleep_for(milliseconds(500));
  // Both Ctrl-Cs reach the ports while the system does not run them, as a
  // busy machine may do: each must still count two.
  const std::vector<pid_t> ports = cli.children();
  ASSERT_EQ(ports.size(), 2u);
  for (const pid_t port : ports) {
    ::kill(port, SIGSTOP);
  }
  cli.signal(SIGINT);
  terminal.readUntil("press Ctrl-C again", milliseconds(5000));
  cli.signal(SIGINT);
  terminal.readUntil("stopping every port", milliseconds(5000));
  for (const pid_t port : ports) {
    ::kill(port, SIGCONT);
  }
  EXPECT_EQ(cli.wait(milliseconds(30'000)), 130);
  terminal.readUntil("\x04", milliseconds(2000));
  const std::string& shown = terminal.received();
  // Both ports' lines, redrawn in place.
  EXPECT_NE(shown.find("\x1b[2A"), std::string::npos) << shown;
  EXPECT_NE(shown.find("stopping every port after its current exchange"), std::string::npos);
  const std::string summary = readFile(setup.stdoutPath);
  EXPECT_NE(summary.find("2 of 2 ports not updated; exit status 130 from COM1"), std::string::npos)
      << summary;
  for (const char* port : {"COM1", "COM2"}) {
    const std::string log = readFile(path(std::string("KVuploader_Log.") + port + ".txt"));
    expectComplete(log);
    EXPECT_FALSE(fileExists(flashedPath(port)));
  }
}

// A port's process that the system or a user kills: the summary names the
// signal and the log it left, the batch's status is that port's.
TEST_F(Batch, AKilledPortIsNamedWithItsSignalAndItsLog) {
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM1");
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM2");
  ChildProcess cli;
  const std::string record = path("record.jsonl");
  ASSERT_TRUE(cli.start(cliSetup(
      {"--port", "COM1", "--port", "COM2", "--json", "--record", record, makeImage(2000)}, "run")));
  // The batch hears a port's count of lines at most ten times a second: a
  // second of lines into the image, it has heard some.
  awaitTransfer("COM1", 20'000);
  ::kill(portProcess(cli, "COM1"), SIGKILL);
  EXPECT_EQ(cli.wait(milliseconds(30'000)), 137);
  // The killed process wrote no line: the batch wrote it.
  const std::vector<nlohmann::json> lines = recordLines(record);
  ASSERT_EQ(lines.size(), 2u) << readFile(record);
  const auto killed = std::find_if(lines.begin(), lines.end(), [](const nlohmann::json& line) {
    return line["port"] == "COM1";
  });
  ASSERT_NE(killed, lines.end());
  EXPECT_EQ((*killed)["resultName"], "process-ended");
  EXPECT_EQ((*killed)["stopSignal"], "SIGKILL");
  EXPECT_GT((*killed)["linesSent"], 0);
  EXPECT_EQ((*killed)["log"], path("KVuploader_Log.COM1.txt"));
  EXPECT_NE((*killed)["sha256"], nullptr);
  const std::string json = readFile(path("cli-run.out"));
  EXPECT_NE(json.find("{\"outcome\":\"process-failed\",\"result\":null,\"exitStatus\":137,"
                      "\"message\":\"the update process was ended by SIGKILL (exit status "
                      "137); the device needs a new update\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"log\":\"" + path("KVuploader_Log.COM1.txt") + "\"}"), std::string::npos)
      << json;
  EXPECT_TRUE(fileExists(path("KVuploader_Log.COM1.txt")));
}

// Out of file descriptors, a port's process cannot even be started: the
// batch says that, not something about the port. Ten descriptors hold the
// batch's own (its input readers' wake pipes among them) but not a child's
// pipes, and still leave room for the record's line.
TEST_F(Batch, APortThatCannotStartForWantOfFileDescriptorsSaysSo) {
  const std::string record = path("record.jsonl");
  const CliRun run = runCli({"--port", path("ports/none1"), "--port", path("ports/none2"), "--json",
                             "--record", record, makeImage(4)},
                            60, {"/usr/bin/prlimit", "--nofile=10", "--"});
  EXPECT_EQ(run.status, 5) << run.err;
  // Refused before it started, each port still has its line.
  const std::vector<nlohmann::json> lines = recordLines(record);
  ASSERT_EQ(lines.size(), 2u) << readFile(record) << run.out;
  for (const nlohmann::json& line : lines) {
    EXPECT_EQ(line["resultName"], "process-failed") << line;
    EXPECT_NE(line["error"].get<std::string>().find("no file descriptor left"), std::string::npos)
        << line;
  }
  EXPECT_NE(run.out.find("\"message\":\"the update process could not be started: no file "
                         "descriptor left for its pipes (Too many open files)\""),
            std::string::npos)
      << run.out;
}

// A port's process held stopped by a signal says nothing: the batch says it
// for it, on the port's line and in the JSON.
TEST_F(Batch, APortHeldStoppedIsShownSoUntilItRunsAgain) {
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM1");
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM2");
  ChildProcess cli;
  const ChildSetup setup =
      cliSetup({"--port", "COM1", "--port", "COM2", "--json", makeImage(400)}, "run");
  ASSERT_TRUE(cli.start(setup));
  awaitTransfer("COM2");
  const pid_t com2 = portProcess(cli, "COM2");
  ::kill(com2, SIGSTOP);
  for (int i = 0;
       i < 100 && readFile(setup.stderrPath).find("COM2: stopped by a signal") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  std::this_thread::sleep_for(milliseconds(1000));
  ::kill(com2, SIGCONT);
  EXPECT_EQ(cli.wait(milliseconds(60'000)), 0) << readFile(setup.stderrPath);
  const std::string err = readFile(setup.stderrPath);
  const size_t stopped = err.find("COM2: stopped by a signal");
  ASSERT_NE(stopped, std::string::npos) << err;
  EXPECT_NE(err.find("COM2: ", stopped + 1), std::string::npos) << "and running again: " << err;
  const nlohmann::json json = nlohmann::json::parse(readFile(setup.stdoutPath), nullptr, false);
  ASSERT_TRUE(json.is_object()) << readFile(setup.stdoutPath);
  // Held for a second; the batch sees the stop and the continuation within a look or two.
  EXPECT_GE(json["ports"][1].value("stoppedBySignalSeconds", 0.0), 0.5) << json["ports"][1];
  EXPECT_FALSE(json["ports"][0].contains("stoppedBySignalSeconds")) << json["ports"][0];
}

// A request to end (as a service manager sends it) lets every port finish
// its image first.
TEST_F(Batch, SigtermLetsEveryPortFinishItsImage) {
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM1");
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM2");
  ChildProcess cli;
  const std::string image = makeImage(400);
  const ChildSetup setup = cliSetup({"--port", "COM1", "--port", "COM2", image}, "run");
  ASSERT_TRUE(cli.start(setup));
  awaitTransfer("COM1");
  awaitTransfer("COM2");
  cli.signal(SIGTERM);
  EXPECT_EQ(cli.wait(milliseconds(60'000)), 0) << readFile(setup.stderrPath);
  EXPECT_NE(readFile(setup.stderrPath)
                .find("stopped by SIGTERM: every port finishes its image first (60 s at most"),
            std::string::npos)
      << readFile(setup.stderrPath);
  EXPECT_TRUE(sameImage(image, flashedPath("COM1")));
  EXPECT_TRUE(sameImage(image, flashedPath("COM2")));
}

// A port's process that does not run (stopped with SIGSTOP) cannot hear the
// stop: after the grace time the batch ends it and says so.
TEST_F(Batch, APortThatDoesNotStopIsEndedAfterTheGraceTime) {
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM1");
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM2");
  ChildProcess cli;
  const ChildSetup setup = cliSetup({"--port", "COM1", "--port", "COM2", makeImage(4000)}, "run");
  ASSERT_TRUE(cli.start(setup));
  awaitTransfer("COM2");
  ::kill(portProcess(cli, "COM2"), SIGSTOP);
  cli.signal(SIGINT);
  std::this_thread::sleep_for(milliseconds(300));
  cli.signal(SIGINT);
  const int status = cli.wait(milliseconds(20'000));
  EXPECT_EQ(status, 130);  // COM1's, the first port
  const std::string err = readFile(setup.stderrPath);
  EXPECT_NE(err.find("COM2 did not stop within 5 s: ended (SIGTERM)"), std::string::npos) << err;
  EXPECT_EQ(err.find("COM1 did not stop"), std::string::npos) << err;
  EXPECT_TRUE(fileExists(path("KVuploader_Log.COM2.txt")));
  EXPECT_FALSE(fileExists(flashedPath("COM2")));
}

}  // namespace
}  // namespace kve2e
