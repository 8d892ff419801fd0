// The station against kvsim devices plugged in and out: kvsim's link to its
// terminal is the port, there while kvsim runs (--exit-after-reset takes a
// flashed board out).

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_fixture.h"

namespace kve2e {
namespace {

using json = nlohmann::json;

class Station : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    std::filesystem::create_directory(path("logs"));
    m_image = makeImage(60);
  }
  void startStation(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--station", "--record", "record.jsonl",   "--log-dir",
                                     "logs",      "--json",   "--station-name", "bench-1"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(m_image);
    m_setup = cliSetup(args, "station");
    ASSERT_TRUE(m_station.start(m_setup));
  }
  // Lines of the record (or of stdout) that satisfy `keep`.
  std::vector<json> lines(const std::string& file, bool (*keep)(const json&)) const {
    std::vector<json> kept;
    std::istringstream text(readFile(file));
    for (std::string line; std::getline(text, line);) {
      const json entry = json::parse(line, nullptr, false);
      if (entry.is_object() && keep(entry)) {
        kept.push_back(entry);
      }
    }
    return kept;
  }
  static bool isTry(const json& entry) { return entry.contains("try"); }
  static bool isCycleEnd(const json& entry) { return entry.value("event", "") == "cycle-end"; }
  std::vector<json> tries() const { return lines(path("record.jsonl"), isTry); }
  std::vector<json> cycleEnds() const { return lines(path("record.jsonl"), isCycleEnd); }
  // Waits until the record holds `count` lines of the kind; false after 30 s.
  bool awaitRecord(size_t count, bool (*keep)(const json&)) {
    for (int i = 0; i < 600; ++i) {
      if (lines(path("record.jsonl"), keep).size() >= count) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  }
  // Whether a slot's log has grown past `bytes`: its update is under way.
  bool awaitLog(uintmax_t bytes) const {
    for (const auto& entry : std::filesystem::directory_iterator(path("logs"))) {
      if (entry.file_size() > bytes) {
        return true;
      }
    }
    return false;
  }
  int stop() {
    m_station.signal(SIGINT);
    return m_station.wait(milliseconds(30'000));
  }

  std::string m_image;
  ChildSetup m_setup;
  ChildProcess m_station;
};

TEST_F(Station, TwoSlotsTwoBoardsEach) {
  startStation({"--port", "COM1", "--port", "COM2"});
  for (int board = 1; board <= 2; ++board) {
    startDevice({"--exit-after-reset"}, "COM1");
    startDevice({"--exit-after-reset"}, "COM2");
    // Flashed, then taken out (kvsim ends after the restart).
    ASSERT_TRUE(awaitRecord(2 * board, isCycleEnd)) << readFile(m_setup.stderrPath);
    EXPECT_TRUE(sameImage(m_image, flashedPath("COM1")));
    EXPECT_TRUE(sameImage(m_image, flashedPath("COM2")));
    std::filesystem::remove(flashedPath("COM1"));
    std::filesystem::remove(flashedPath("COM2"));
  }
  EXPECT_EQ(stop(), 130) << readFile(m_setup.stderrPath);
  const std::vector<json> updates = tries();
  ASSERT_EQ(updates.size(), 4u) << readFile(path("record.jsonl"));
  int perSlot[3] = {};
  for (const json& update : updates) {
    EXPECT_EQ(update["resultName"], "updated");
    EXPECT_EQ(update["station"], "bench-1");
    EXPECT_EQ(update["try"], 1);
    EXPECT_EQ(update["port"], "COM" + std::to_string(update["slot"].get<int>()));
    ++perSlot[update["slot"].get<int>()];
  }
  EXPECT_EQ(perSlot[1], 2);
  EXPECT_EQ(perSlot[2], 2);
  const std::vector<json> ends = cycleEnds();
  ASSERT_EQ(ends.size(), 4u);
  for (const json& end : ends) {
    EXPECT_EQ(end["endedBy"], "unplug");
    EXPECT_EQ(end["passed"], true);
    EXPECT_EQ(end["tries"], 1);
  }
  // --json: an object per try, as in the record.
  EXPECT_EQ(lines(m_setup.stdoutPath, isTry).size(), 4u) << readFile(m_setup.stdoutPath);
  // Successful boards leave no log.
  EXPECT_TRUE(std::filesystem::is_empty(path("logs")));
}

// A newer version installed over the program's file while the station runs
// (a package upgrade): the boards are still updated, by the version that
// started the station.
TEST_F(Station, AProgramReplacedOnDiskStillUpdatesEveryBoard) {
  std::filesystem::create_directory(path("bin"));
  const std::string program = path("bin/kvuploader-cli");
  std::filesystem::copy_file(KVUPLOADER_CLI_PATH, program);
  std::vector<std::string> args = {"--station", "--record", "record.jsonl", "--json",
                                   "--port",    "COM1",     m_image};
  m_setup = cliSetup(args, "station");
  m_setup.argv[0] = program;
  ASSERT_TRUE(m_station.start(m_setup));
  std::this_thread::sleep_for(milliseconds(500));
  std::filesystem::remove(program);
  std::ofstream(program) << "#!/bin/sh\nexit 99\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  startDevice({"--exit-after-reset"}, "COM1");
  ASSERT_TRUE(awaitRecord(1, isCycleEnd)) << readFile(m_setup.stderrPath);
  EXPECT_EQ(stop(), 130);
  const std::vector<json> updates = tries();
  ASSERT_EQ(updates.size(), 1u) << readFile(path("record.jsonl"));
  EXPECT_EQ(updates[0]["resultName"], "updated") << updates[0].dump();
  EXPECT_TRUE(sameImage(m_image, flashedPath("COM1")));
}

// An update process that cannot be started (no descriptor left for its
// pipes) is a FAIL like any other: in the record and in --json.
TEST_F(Station, ATryThatCannotStartIsReportedInTheLines) {
  startStation({"--port", "COM1"});
  std::this_thread::sleep_for(milliseconds(1500));  // settled: probing a port that is not there
  const std::string fds = "/proc/" + std::to_string(m_station.pid()) + "/fd";
  std::set<rlim_t> open;
  for (const auto& entry : std::filesystem::directory_iterator(fds)) {
    open.insert(std::stoul(entry.path().filename().string()));
  }
  // A new descriptor takes the lowest free number under the limit: leave two
  // free, room for the probe's port but not for the update's two pipes.
  rlim_t below = 0;
  while (below - static_cast<rlim_t>(std::distance(open.begin(), open.lower_bound(below))) < 2) {
    ++below;
  }
  const rlimit limit{below, below};
  ASSERT_EQ(::prlimit(m_station.pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
  startDevice({"--exit-after-reset"}, "COM1");
  ASSERT_TRUE(awaitRecord(1, isTry)) << readFile(m_setup.stderrPath);
  std::vector<json> reported;
  for (int i = 0; i < 100 && reported.empty(); ++i) {
    reported = lines(m_setup.stdoutPath, isTry);
    std::this_thread::sleep_for(milliseconds(50));
  }
  EXPECT_EQ(stop(), 130);
  ASSERT_EQ(reported.size(), 1u) << readFile(m_setup.stdoutPath);
  EXPECT_EQ(reported[0]["outcome"], "process-failed") << reported[0].dump();
  EXPECT_EQ(reported[0]["slot"], 1);
  EXPECT_NE(reported[0].value("message", "").find("could not be started"), std::string::npos)
      << reported[0].dump();
  EXPECT_EQ(tries().at(0)["resultName"], "process-failed");
}

TEST_F(Station, ABoardFailingThenPassingOnItsRetry) {
  startStation({"--port", "COM1", "--retry", "2"});
  // The connection is lost at line 20: kvsim hangs up and ends.
  startDevice({"--hangup-at", "20"}, "COM1");
  ASSERT_TRUE(awaitRecord(1, isTry)) << readFile(m_setup.stderrPath);
  // The board is back once the first kvsim has gone with its link.
  m_devices.back()->waitExit(milliseconds(10'000));
  for (int i = 0; i < 100 && fileExists(path("ports/COM1")); ++i) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  startDevice({"--exit-after-reset"}, "COM1");
  ASSERT_TRUE(awaitRecord(1, isCycleEnd))
      << readFile(m_setup.stderrPath) << readFile(path("record.jsonl"));
  EXPECT_EQ(stop(), 130);
  const std::vector<json> updates = tries();
  ASSERT_EQ(updates.size(), 2u) << readFile(path("record.jsonl"));
  EXPECT_EQ(updates[0]["try"], 1);
  EXPECT_EQ(updates[0]["resultName"], "transfer-failed");
  EXPECT_EQ(updates[0]["cause"], "port-lost");
  EXPECT_EQ(updates[1]["try"], 2);
  EXPECT_EQ(updates[1]["resultName"], "updated");
  const std::vector<json> ends = cycleEnds();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["tries"], 2);
  EXPECT_EQ(ends[0]["passed"], true);
  // The failed try's log is kept under its slot's name, as the record says.
  const std::string log = updates[0]["log"];
  EXPECT_NE(log.find("/logs/KVuploader_Log.COM1.slot1."), std::string::npos) << log;
  EXPECT_TRUE(fileExists(log));
  EXPECT_TRUE(sameImage(m_image, flashedPath("COM1")));
}

TEST_F(Station, AChangedImageStopsTheStationBeforeTheNextBoard) {
  startStation({"--port", "COM1"});
  startDevice({"--exit-after-reset"}, "COM1");
  ASSERT_TRUE(awaitRecord(1, isCycleEnd)) << readFile(m_setup.stderrPath);
  std::filesystem::remove(flashedPath("COM1"));
  makeImage(61);  // another image under the same name
  startDevice({"--exit-after-reset"}, "COM1");
  EXPECT_EQ(m_station.wait(milliseconds(30'000)), 2);
  const std::string shown = readFile(m_setup.stderrPath);
  EXPECT_NE(shown.find(m_image + " has changed: its SHA-256 is now "), std::string::npos) << shown;
  EXPECT_EQ(tries().size(), 1u);
  EXPECT_FALSE(fileExists(flashedPath("COM1")));
}

// The image is written over in place while a board is being updated: the
// board still gets the bytes the station locked, the record names the image
// with that SHA-256, and the station stops before the next board, naming
// both hashes.
TEST_F(Station, AnImageWrittenOverDuringAnUpdateNeverReachesTheBoard) {
  m_image = makeImage(250);
  std::filesystem::copy_file(m_image, path("locked.mot"));
  startStation({"--port", "COM1"});
  startDevice({"--baud", "115200", "--sector-size", "0", "--exit-after-reset"}, "COM1");
  for (int i = 0; i < 400 && !awaitLog(2000); ++i) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  makeImage(260);  // another image over it, in place, while the lines are sent
  ASSERT_TRUE(awaitRecord(1, isTry)) << readFile(m_setup.stderrPath);
  const json update = tries()[0];
  EXPECT_EQ(update["resultName"], "updated") << update.dump();
  EXPECT_EQ(update["image"], std::filesystem::absolute(m_image).string());
  EXPECT_TRUE(sameImage(path("locked.mot"), flashedPath("COM1")));
  std::filesystem::remove(flashedPath("COM1"));
  m_devices.back()->waitExit(milliseconds(10'000));
  // The next board is seated once the station has seen this one leave: a
  // new pseudo-terminal at once may take the number the old one had, and
  // then looks to the station like the same board still seated.
  ASSERT_TRUE(awaitRecord(1, isCycleEnd)) << readFile(m_setup.stderrPath);
  startDevice({"--exit-after-reset"}, "COM1");
  EXPECT_EQ(m_station.wait(milliseconds(30'000)), 2);
  const std::string shown = readFile(m_setup.stderrPath);
  EXPECT_NE(shown.find(m_image + " has changed: its SHA-256 is now "), std::string::npos) << shown;
  EXPECT_NE(shown.find(", not the locked " + update["sha256"].get<std::string>()),
            std::string::npos)
      << shown;
  EXPECT_EQ(tries().size(), 1u);
  EXPECT_FALSE(fileExists(flashedPath("COM1")));
}

// Ctrl-C, a closed terminal (SIGHUP) and a request to end (SIGTERM) each
// stop the station without cutting a running update short.
struct StationStop {
  int signal;
  int status;
  const char* recorded;  // the signal in the tries' lines; empty for none
};

void PrintTo(const StationStop& c, std::ostream* out) {
  *out << "signal " << c.signal;
}

class StationStopped : public Station, public testing::WithParamInterface<StationStop> {};

TEST_P(StationStopped, WhileTwoSlotsUpdateLetsBothFinish) {
  const StationStop& c = GetParam();
  m_image = makeImage(250);
  startStation({"--port", "COM1", "--port", "COM2"});
  // Paced as a real line: the updates take a couple of seconds.
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM1");
  startDevice({"--baud", "115200", "--sector-size", "0"}, "COM2");
  // Both logs are being written: both updates are under way.
  for (int i = 0; i < 400; ++i) {
    size_t logs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path("logs"))) {
      logs += entry.file_size() > 2000 ? 1 : 0;
    }
    if (logs == 2) {
      break;
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  m_station.signal(c.signal);
  EXPECT_EQ(m_station.wait(milliseconds(30'000)), c.status) << readFile(m_setup.stderrPath);
  const std::vector<json> updates = tries();
  ASSERT_EQ(updates.size(), 2u) << readFile(m_setup.stderrPath);
  for (const json& update : updates) {
    EXPECT_EQ(update["resultName"], "updated");
    EXPECT_EQ(update["signals"], *c.recorded ? json::array({c.recorded}) : json::array());
  }
  EXPECT_TRUE(sameImage(m_image, flashedPath("COM1")));
  EXPECT_TRUE(sameImage(m_image, flashedPath("COM2")));
  // Their cycles end with the station.
  const std::vector<json> ends = cycleEnds();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0]["endedBy"], "station-stopped");
}

INSTANTIATE_TEST_SUITE_P(Signals, StationStopped,
                         testing::Values(StationStop{SIGINT, 130, ""},
                                         StationStop{SIGHUP, 128 + SIGHUP, "SIGHUP"},
                                         StationStop{SIGTERM, 128 + SIGTERM, "SIGTERM"}),
                         [](const testing::TestParamInfo<StationStop>& info) {
                           return std::string(info.param.signal == SIGINT   ? "CtrlC"
                                              : info.param.signal == SIGHUP ? "HangUp"
                                                                            : "Terminate");
                         });

// Boards that stay seated after their update, each taken out and the next
// seated after a gap: however short the gap, the next board gets its own
// update and the last one's cycle ends with its unplug.
TEST_F(Station, EveryBoardSwappedInGetsItsOwnCycle) {
  startStation({"--port", "COM1"});
  const std::vector<milliseconds> gaps = {milliseconds(100), milliseconds(300), milliseconds(800),
                                          milliseconds(1200), milliseconds(2000)};
  startDevice({}, "COM1");
  for (size_t board = 0; board < gaps.size(); ++board) {
    ASSERT_TRUE(awaitRecord(board + 1, isTry))
        << "board " << board + 1 << "\n"
        << readFile(m_setup.stderrPath) << readFile(path("record.jsonl"));
    m_devices.back()->terminate();
    std::this_thread::sleep_for(gaps[board]);
    startDevice({}, "COM1");
  }
  ASSERT_TRUE(awaitRecord(gaps.size() + 1, isTry)) << readFile(path("record.jsonl"));
  EXPECT_EQ(stop(), 130) << readFile(m_setup.stderrPath);
  const std::vector<json> updates = tries();
  ASSERT_EQ(updates.size(), gaps.size() + 1) << readFile(path("record.jsonl"));
  for (const json& update : updates) {
    EXPECT_EQ(update["resultName"], "updated");
    EXPECT_EQ(update["try"], 1);
  }
  const std::vector<json> ends = cycleEnds();
  ASSERT_EQ(ends.size(), gaps.size() + 1);
  for (size_t board = 0; board < gaps.size(); ++board) {
    EXPECT_EQ(ends[board]["endedBy"], "unplug") << "board " << board + 1;
    EXPECT_EQ(ends[board]["passed"], true);
  }
  EXPECT_EQ(ends.back()["endedBy"], "station-stopped");
  EXPECT_TRUE(sameImage(m_image, flashedPath("COM1")));
}

// A slot with --max-fails FAILs in a row is held: a board seated after
// them gets no update until the slot's key lets it go.
TEST_F(Station, ASlotWithTooManyFailsInARowIsHeld) {
  startStation({"--port", "COM1", "--max-fails", "2"});
  for (size_t board = 1; board <= 2; ++board) {
    startDevice({"--error-at", "3"}, "COM1");
    ASSERT_TRUE(awaitRecord(board, isTry)) << readFile(m_setup.stderrPath);
    m_devices.back()->terminate();
  }
  startDevice({}, "COM1");  // a good board, in a held slot
  std::this_thread::sleep_for(milliseconds(4000));
  EXPECT_EQ(stop(), 130) << readFile(m_setup.stderrPath);
  const std::vector<json> updates = tries();
  ASSERT_EQ(updates.size(), 2u) << readFile(path("record.jsonl"));
  for (const json& update : updates) {
    EXPECT_EQ(update["resultName"], "transfer-failed");
  }
  EXPECT_FALSE(fileExists(flashedPath("COM1")));
}

// A slot named by what its adapter is waits for the adapter to be plugged
// in, while the other slots work.
TEST_F(Station, ASelectorThatMatchesNothingYetWaits) {
  startStation({"--port", "usb:dead:beef", "--port", "COM1"});
  startDevice({"--exit-after-reset"}, "COM1");
  ASSERT_TRUE(awaitRecord(1, isCycleEnd)) << readFile(m_setup.stderrPath);
  EXPECT_EQ(stop(), 130) << readFile(m_setup.stderrPath);
  EXPECT_EQ(tries().size(), 1u);
  EXPECT_TRUE(sameImage(m_image, flashedPath("COM1")));
}

TEST_F(Station, AFlickeringLinkStartsOneUpdate) {
  startDevice({}, "board");  // stays seated after its update
  const std::string terminal = std::filesystem::read_symlink(path("ports/board"));
  startStation({"--port", "COM1"});
  // The contact is made for 150 ms of every 700 for four seconds, then holds.
  const std::string link = path("ports/COM1");
  for (int i = 0; i < 6; ++i) {
    std::filesystem::create_symlink(terminal, link);
    std::this_thread::sleep_for(milliseconds(150));
    std::filesystem::remove(link);
    std::this_thread::sleep_for(milliseconds(550));
  }
  std::filesystem::create_symlink(terminal, link);
  ASSERT_TRUE(awaitRecord(1, isTry)) << readFile(m_setup.stderrPath);
  std::this_thread::sleep_for(milliseconds(3000));
  EXPECT_EQ(stop(), 130);
  const std::vector<json> updates = tries();
  ASSERT_EQ(updates.size(), 1u) << readFile(path("record.jsonl"));
  EXPECT_EQ(updates[0]["resultName"], "updated");
}

// With --record-required a try whose line the record refused holds every
// slot: the next board waits, unflashed, until the record takes lines again.
TEST_F(Station, ARecordRequiredThatTakesNoLineHoldsTheNextBoard) {
  startStation({"--port", "COM1", "--record-required"});
  std::this_thread::sleep_for(milliseconds(500));  // past the start's check of the record
  std::filesystem::remove(path("record.jsonl"));
  std::filesystem::create_directory(path("record.jsonl"));
  startDevice({"--exit-after-reset"}, "COM1");
  std::vector<json> reported;
  for (int i = 0; i < 600 && reported.empty(); ++i) {
    std::this_thread::sleep_for(milliseconds(50));
    reported = lines(m_setup.stdoutPath, isTry);
  }
  ASSERT_EQ(reported.size(), 1u) << readFile(m_setup.stderrPath);
  EXPECT_NE(reported[0].value("recordError", "").find("could not be written"), std::string::npos)
      << reported[0].dump();
  m_devices.back()->waitExit(milliseconds(10'000));
  std::filesystem::remove(flashedPath("COM1"));
  startDevice({"--exit-after-reset"}, "COM1");
  std::this_thread::sleep_for(milliseconds(4000));
  EXPECT_FALSE(fileExists(flashedPath("COM1"))) << readFile(m_setup.stderrPath);
  // Taken out while held: when the record takes lines again, nothing starts.
  m_devices.back()->terminate();
  std::this_thread::sleep_for(milliseconds(1500));
  std::filesystem::remove(path("record.jsonl"));
  std::this_thread::sleep_for(milliseconds(2500));
  EXPECT_EQ(lines(m_setup.stdoutPath, isTry).size(), 1u) << readFile(m_setup.stderrPath);
  // Seated again: flashed.
  startDevice({"--exit-after-reset"}, "COM1");
  ASSERT_TRUE(awaitRecord(1, isTry)) << readFile(m_setup.stderrPath);
  EXPECT_EQ(stop(), 130) << readFile(m_setup.stderrPath);
  EXPECT_TRUE(sameImage(m_image, flashedPath("COM1")));
  EXPECT_NE(readFile(m_setup.stderrPath).find("no new board starts until the record takes a line"),
            std::string::npos);
}

}  // namespace
}  // namespace kve2e
