// The station's slot in virtual time: the debounce, retries, re-arming and
// the end of a board's cycle.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/single/history.h"
#include "cli/single/report.h"
#include "cli/station/station.h"
#include "cli/station/station_view.h"
#include "engine/failure_details.h"
#include "engine/update_record.h"
#include "testkit/virtual_clock.h"

namespace kvcli {
namespace {

using namespace std::chrono_literals;

// Drives a slot as the station's loop does: a tick every 100 ms, the port
// probed whenever the slot asks, with what `port` says at that time.
class SlotDriver {
 public:
  SlotDriver(int retries, std::optional<int> rearm) : slot(retries, rearm) {}

  // Runs for `duration` of virtual time; returns the number of tries started.
  template <typename Port>
  int run(std::chrono::milliseconds duration, Port port) {
    int starts = 0;
    const auto end = clock->now() + duration;
    while (clock->now() < end) {
      const StationTime now = clock->now();
      slot.tick(now);
      if (slot.startDue()) {
        slot.started();
        startedAt.push_back(now);
        ++starts;
      } else if (slot.probeDue(now)) {
        slot.probeStarted(now);
        ++probes;
        slot.probed(port(now), now);
      }
      if (auto end = slot.takeCycleEnd()) {
        ends.push_back(*end);
      }
      clock->advance(100ms);
    }
    return starts;
  }

  kvtest::ScopedVirtualClock clock;
  StationSlot slot;
  std::vector<CycleEnd> ends;
  std::vector<StationTime> startedAt;
  int probes = 0;
};

TEST(StationSlot, ProbesOnceASecondAndStartsAfterASecondOfAnswers) {
  SlotDriver driver(0, std::nullopt);
  EXPECT_EQ(driver.run(5s, [](StationTime) { return Probe::Absent; }), 0);
  EXPECT_EQ(driver.probes, 5);  // no more than once a second
  EXPECT_EQ(driver.slot.state(), SlotState::Waiting);
  const StationTime plugged = driver.clock->now();
  EXPECT_EQ(driver.run(1500ms, [](StationTime) { return Probe::Answering; }), 1);
  EXPECT_EQ(driver.slot.state(), SlotState::Updating);
  EXPECT_EQ(driver.slot.tryNumber(), 1);
  EXPECT_GE(driver.clock->now() - plugged, kSteadyTime);
  // No probe while the board's update holds the port.
  const int probes = driver.probes;
  driver.run(10s, [](StationTime) { return Probe::Answering; });
  EXPECT_EQ(driver.probes, probes);
}

TEST(StationSlot, AFlickeringPortStartsOneUpdate) {
  SlotDriver driver(0, std::nullopt);
  // Answers, goes, answers again on every other probe for ten seconds: never a
  // second of answers in a row, so nothing starts.
  int calls = 0;
  EXPECT_EQ(
      driver.run(10s,
                 [&](StationTime) { return ++calls % 2 == 0 ? Probe::Absent : Probe::Answering; }),
      0);
  // Then it settles: one update, however long it runs.
  EXPECT_EQ(driver.run(10s, [](StationTime) { return Probe::Answering; }), 1);
}

TEST(StationSlot, UnplugAfterAResultEndsTheCycle) {
  SlotDriver driver(0, std::nullopt);
  driver.run(3s, [](StationTime) { return Probe::Answering; });
  driver.slot.ended(true, false, driver.clock->now());
  EXPECT_EQ(driver.slot.state(), SlotState::Result);
  // Still seated: the result stays, nothing starts again.
  EXPECT_EQ(driver.run(5s, [](StationTime) { return Probe::Answering; }), 0);
  EXPECT_EQ(driver.slot.state(), SlotState::Result);
  // Quiet for one probe only (a restarting board) is not an unplug.
  int calls = 0;
  driver.run(3s, [&](StationTime) { return ++calls == 1 ? Probe::Silent : Probe::Answering; });
  EXPECT_TRUE(driver.ends.empty());
  driver.run(3s, [](StationTime) { return Probe::Absent; });
  EXPECT_EQ(driver.ends, std::vector<CycleEnd>{CycleEnd::Unplug});
  EXPECT_EQ(driver.slot.state(), SlotState::Waiting);
  // The next board.
  EXPECT_EQ(driver.run(3s, [](StationTime) { return Probe::Answering; }), 1);
  EXPECT_EQ(driver.slot.tryNumber(), 1);
}

// The watch over a result saw the port hang up: the board has left at once,
// even with the next one already answering; in no other state does it count.
TEST(StationSlot, APortThatHungUpEndsAResultAtOnce) {
  SlotDriver driver(1, std::nullopt);
  driver.slot.left();
  EXPECT_EQ(driver.slot.state(), SlotState::Waiting);
  driver.run(3s, [](StationTime) { return Probe::Answering; });
  driver.slot.left();
  EXPECT_EQ(driver.slot.state(), SlotState::Updating);
  driver.slot.ended(false, true, driver.clock->now());
  driver.slot.left();
  EXPECT_EQ(driver.slot.state(), SlotState::RetryWait);  // its retry's wait has its own rules
  driver.run(3s, [](StationTime) { return Probe::Answering; });
  driver.slot.ended(true, false, driver.clock->now());
  driver.slot.left();
  EXPECT_EQ(driver.slot.takeCycleEnd(), CycleEnd::Unplug);
  EXPECT_EQ(driver.slot.state(), SlotState::Waiting);
  EXPECT_EQ(driver.run(3s, [](StationTime) { return Probe::Answering; }), 1);
}

// Once the watch saw a board leave, the next one is looked for four times a
// second for a few seconds, then once a second again; it still starts only
// after a steady second of answers.
TEST(StationSlot, ABoardSeenLeavingIsFollowedByQuickProbes) {
  SlotDriver driver(0, std::nullopt);
  const auto seated = [&] {
    driver.run(3s, [](StationTime) { return Probe::Answering; });
    driver.slot.ended(true, false, driver.clock->now());
    driver.slot.left();
  };
  seated();
  const StationTime left = driver.clock->now();
  // The next board is seated 0.2 s later, found at the next quick probe and
  // taken as seated at the next quick answer 0.3 s on: 0.7 s, where
  // once-a-second probes and a steady second took 2.1 s.
  EXPECT_EQ(driver.run(800ms,
                       [&](StationTime now) {
                         return now - left < 200ms ? Probe::Absent : Probe::Answering;
                       }),
            1);
  // No board comes: quick probes for a few seconds, then once a second.
  seated();
  int before = driver.probes;
  driver.run(5s, [](StationTime) { return Probe::Absent; });
  EXPECT_GE(driver.probes - before, 15);
  driver.run(10s, [](StationTime) { return Probe::Absent; });
  before = driver.probes;
  driver.run(10s, [](StationTime) { return Probe::Absent; });
  EXPECT_EQ(driver.probes - before, 10);
  // A bouncing contact seen by the quick probes gets no update until it holds:
  // once it went silent, two answers in a row no longer do.
  seated();
  int calls = 0;
  EXPECT_EQ(
      driver.run(3s,
                 [&](StationTime) { return ++calls % 3 == 2 ? Probe::Absent : Probe::Answering; }),
      0);
  EXPECT_EQ(driver.run(3s, [](StationTime) { return Probe::Answering; }), 1);
}

// How long a board must answer before its update, by what came before it:
// only a board seated after the watch saw the last one leave, answering
// without a break, is taken after two quick answers; a port seen for the
// first time, a board back for its retry and a contact that bounced once
// wait the full second. Every case gets exactly one update.
TEST(StationSlot, ASeatedBoardAfterALeaveStartsSoonerThanABouncingOne) {
  enum class Before { FirstSeen, WatchSawLeave, RetryWait };
  struct Case {
    const char* name;
    Before before;
    bool bounces;  // answers, goes silent once, answers again
    std::chrono::milliseconds atMost;
    std::chrono::milliseconds atLeast;
  };
  const Case cases[] = {
      {"first seen", Before::FirstSeen, false, 2100ms, kSteadyTime},
      {"after a leave", Before::WatchSawLeave, false, 800ms, kSeatedSteadyTime},
      {"after a leave, bouncing", Before::WatchSawLeave, true, 2500ms, kSteadyTime},
      {"for its retry", Before::RetryWait, false, 2100ms, kSteadyTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlotDriver driver(1, std::nullopt);
    if (c.before != Before::FirstSeen) {
      driver.run(3s, [](StationTime) { return Probe::Answering; });
      driver.slot.ended(false, c.before == Before::RetryWait, driver.clock->now());
      driver.slot.left();
    }
    const StationTime seated = driver.clock->now();
    int calls = 0;
    EXPECT_EQ(driver.run(6s,
                         [&](StationTime) {
                           ++calls;
                           return c.bounces && calls == 2 ? Probe::Silent : Probe::Answering;
                         }),
              1);
    ASSERT_FALSE(driver.startedAt.empty());
    const auto took = driver.startedAt.back() - seated;
    EXPECT_GE(took, c.atLeast);
    EXPECT_LE(took, c.atMost);
  }
}

// A probe's answer reaches the slot a little after the probe began, and not
// always equally late: a board that has answered long enough is asked again
// the moment its steady time is up, not a whole probe period after it.
TEST(StationSlot, ASettlingBoardIsAskedAgainWhenItsSteadyTimeIsUp) {
  struct Case {
    const char* name;
    bool afterLeave;
    std::chrono::milliseconds steady;
    std::chrono::milliseconds period;
  };
  const Case cases[] = {
      {"first seen", false, kSteadyTime, kProbePeriod},
      {"after a leave", true, kSeatedSteadyTime, kQuickProbePeriod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvtest::ScopedVirtualClock clock;
    StationSlot slot(0, std::nullopt);
    if (c.afterLeave) {
      slot.probeStarted(clock->now());
      slot.probed(Probe::Answering, clock->now());
      clock->advance(kSteadyTime);
      slot.probeStarted(clock->now());
      slot.probed(Probe::Answering, clock->now());
      slot.started();
      slot.ended(true, false, clock->now());
      slot.left();
      clock->advance(kProbePeriod);
    }
    const StationTime t0 = clock->now();
    ASSERT_TRUE(slot.probeDue(t0));
    slot.probeStarted(t0);
    slot.probed(Probe::Answering, t0 + 90ms);  // heard late
    // The next probe, at its period, is heard at once: not yet steady.
    ASSERT_TRUE(slot.probeDue(t0 + c.period));
    slot.probeStarted(t0 + c.period);
    slot.probed(Probe::Answering, t0 + c.period + 5ms);
    const StationTime steadyAt = t0 + 90ms + c.steady;
    EXPECT_FALSE(slot.startDue());
    EXPECT_TRUE(slot.probeDue(steadyAt)) << "asked again when the steady time is up";
    slot.probeStarted(steadyAt);
    EXPECT_FALSE(slot.probeDue(steadyAt + 10ms)) << "once";
    slot.probed(Probe::Answering, steadyAt + 5ms);
    EXPECT_TRUE(slot.startDue());
  }
}

// A board ready while its start is held back (the record takes no line) is
// asked again: it starts once it still answers, never after it left.
TEST(StationSlot, ABoardHeldBackIsAskedAgainBeforeItStarts) {
  for (const bool stays : {true, false}) {
    SCOPED_TRACE(stays ? "still seated" : "taken out while held");
    SlotDriver driver(0, std::nullopt);
    int calls = 0;
    // Ready after a steady second; held back at each tick for three seconds.
    for (int tick = 0; tick < 40; ++tick) {
      const StationTime now = driver.clock->now();
      if (driver.slot.startDue()) {
        driver.slot.holdBack();
      }
      if (driver.slot.probeDue(now)) {
        driver.slot.probeStarted(now);
        ++calls;
        driver.slot.probed(stays || calls < 3 ? Probe::Answering : Probe::Absent, now);
      }
      driver.clock->advance(100ms);
    }
    EXPECT_GE(calls, 4) << "probed on while held";
    EXPECT_EQ(driver.slot.state(), stays ? SlotState::Settling : SlotState::Waiting);
    const Probe now = stays ? Probe::Answering : Probe::Absent;
    EXPECT_EQ(driver.run(1100ms, [&](StationTime) { return now; }), stays ? 1 : 0);
  }
}

// Only what no adapter plugged in later can make is refused; the rest waits.
TEST(StationSlot, RefusesOnlyAPathThatCanNeverBeAPort) {
  const struct {
    const char* path;
    bool exists;
    bool never;
  } cases[] = {
      {"/dev/nul", false, true},
      {"/dev/zero1", false, true},
      {"/dev/sda", false, true},
      {"/dev/null", true, false},  // there: opening it says what it is
      {"/dev/ttyUSB9", false, false},
      {"/dev/ttyACM0", false, false},
      {"/dev/serial/by-id/usb-KV_adapter-if00-port0", false, false},
      {"/dev/kvslot1", false, false},  // a fixture's own udev link
      {"/dev/", false, false},
      {"/var/nul", false, false},
      {"COM3", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(neverASerialPath(c.path, c.exists), c.never) << c.path;
  }
}

TEST(StationSlot, OperatorAndTimerReArm) {
  SlotDriver driver(0, std::nullopt);
  EXPECT_FALSE(driver.slot.rearm());  // nothing to re-arm while waiting
  driver.run(3s, [](StationTime) { return Probe::Answering; });
  driver.slot.ended(false, false, driver.clock->now());
  EXPECT_TRUE(driver.slot.rearm());
  EXPECT_EQ(driver.slot.takeCycleEnd(), CycleEnd::Rearm);

  SlotDriver timed(0, 4);
  timed.run(3s, [](StationTime) { return Probe::Answering; });
  timed.slot.ended(true, false, timed.clock->now());
  const int probes = timed.probes;
  timed.run(3900ms, [](StationTime) { return Probe::Answering; });
  EXPECT_TRUE(timed.ends.empty());
  EXPECT_EQ(timed.probes, probes);  // the timer alone decides
  timed.run(200ms, [](StationTime) { return Probe::Answering; });
  EXPECT_EQ(timed.ends, std::vector<CycleEnd>{CycleEnd::AutoRearm});
}

TEST(StationSlot, RetriesOnlyWhatATryMayCureUpToTheLimit) {
  SlotDriver driver(2, std::nullopt);
  const auto answering = [](StationTime) { return Probe::Answering; };
  driver.run(3s, answering);
  ASSERT_EQ(driver.slot.tryNumber(), 1);
  driver.slot.ended(false, true, driver.clock->now());
  EXPECT_EQ(driver.slot.state(), SlotState::RetryWait);
  EXPECT_EQ(driver.run(3s, answering), 1);
  EXPECT_EQ(driver.slot.tryNumber(), 2);
  driver.slot.ended(false, true, driver.clock->now());
  EXPECT_EQ(driver.run(3s, answering), 1);
  EXPECT_EQ(driver.slot.tryNumber(), 3);
  driver.slot.ended(false, true, driver.clock->now());  // no tries left
  EXPECT_EQ(driver.slot.state(), SlotState::Result);
  EXPECT_EQ(driver.slot.lastPassed(), false);

  SlotDriver refused(2, std::nullopt);
  refused.run(3s, answering);
  refused.slot.ended(false, false, refused.clock->now());
  EXPECT_EQ(refused.slot.state(), SlotState::Result);
}

TEST(StationSlot, ABoardThatStaysAwayDuringItsRetryFailed) {
  SlotDriver driver(3, std::nullopt);
  driver.run(3s, [](StationTime) { return Probe::Answering; });
  driver.slot.ended(false, true, driver.clock->now());
  // Back within the limit (a re-enumerated adapter): the retry runs.
  driver.run(5s, [](StationTime) { return Probe::Absent; });
  EXPECT_EQ(driver.slot.state(), SlotState::RetryWait);
  EXPECT_EQ(driver.run(3s, [](StationTime) { return Probe::Answering; }), 1);
  driver.slot.ended(false, true, driver.clock->now());
  // Silent for good (a board its failed update left mute): the failure stands.
  driver.run(kRetryGoneLimit + 1500ms, [](StationTime) { return Probe::Silent; });
  EXPECT_EQ(driver.slot.state(), SlotState::Result);
  EXPECT_EQ(driver.slot.lastPassed(), false);
  // Then taken out.
  driver.run(3s, [](StationTime) { return Probe::Absent; });
  EXPECT_EQ(driver.ends, std::vector<CycleEnd>{CycleEnd::Unplug});
}

TEST(StationSlot, WhatARetryMayCure) {
  struct Case {
    int exitStatus;
    std::optional<int> result;
    const char* outcome;
    bool cures;
  };
  const Case cases[] = {
      {4, std::nullopt, "no-answer", true},          // no answer to the opening commands
      {3, std::nullopt, "port-open-failed", true},   // the port went between probe and update
      {16, 6, "transfer-failed", true},              // no verdict: silence, resends, hang-up
      {130, 6, "stopped", false},                    // the operator stopped it
      {12, 2, "transfer-failed", false},             // DOWNLOAD SUCCESS came, the restart failed
      {15, 5, "transfer-failed", false},             // the device refused the image
      {20, std::nullopt, "image-refused", false},    // the check refused it
      {14, 4, "transfer-failed", false},             // the device said ERROR
      {6, std::nullopt, "identity-changed", false},  // another device on the port
  };
  for (const Case& c : cases) {
    UpdateReport report;
    report.exitStatus = c.exitStatus;
    report.result = c.result;
    report.outcome = c.outcome;
    EXPECT_EQ(retryCures(report), c.cures) << c.outcome << " " << c.exitStatus;
  }
}

TEST(StationSlot, ItsLineTellsTheReasonAsTheReportCarriesIt) {
  struct Case {
    const char* message;
    const char* detail;
    const char* reason;
    const char* shown;
  };
  const Case cases[] = {
      // The detail's words do not matter: the reason is a field of its own.
      {"MOTデータ送信エラー", "COM3 (/dev/ttyUSB2): the device said no at line 8",
       "the device reported ERROR for line 8 of a.mot",
       "the device reported ERROR for line 8 of a.mot"},
      {"MOTデータ送信エラー", "COM3: a detail from a child that gave no reason", "",
       "COM3: a detail from a child that gave no reason"},
      {"ポートが開けません", "", "", "ポートが開けません"},
  };
  for (const Case& c : cases) {
    UpdateReport report;
    report.port = "COM3";
    report.message = c.message;
    report.detail = c.detail;
    report.reason = c.reason;
    EXPECT_EQ(slotReason(report), c.shown) << c.detail;
  }
}

TEST(StationSlot, ItsLineLeavesOutThePortThatTheChildsReportNames) {
  // A port name with ": " in it, which no cut of the detail's words could
  // tell from the reason.
  const std::string port = "usb:0403: 6001";
  UpdateOutcome outcome;
  outcome.result = UploadResult::Error;
  outcome.device = "/dev/ttyUSB2";
  outcome.linesSent = 8;
  UpdateReport report;
  report.detail = en::resultDetail(UploadResult::Error, outcome, port, "a.mot");
  report.reason = en::resultReason(UploadResult::Error, outcome, "a.mot");
  const std::optional<UpdateReport> back = parseReport(toJson(report));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->detail,
            "usb:0403: 6001 (/dev/ttyUSB2): the device reported ERROR for line 8 of a.mot");
  EXPECT_EQ(slotReason(*back), "the device reported ERROR for line 8 of a.mot");
}

TEST(StationLog, NamesNeverDisplaceAnother) {
  const std::string folder = testing::TempDir() + "station-log-test";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto time = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 22h + 10min + 7s;
  const std::string first = stationLogPath(folder, "COM3", 2, time, "A5/0:28 5BI");
  EXPECT_EQ(first, folder + "/KVuploader_Log.COM3.slot2.20261215T221007Z.A50285BI.txt");
  std::ofstream(first) << "log";
  EXPECT_EQ(stationLogPath(folder, "COM3", 2, time, "A5/0:28 5BI"),
            folder + "/KVuploader_Log.COM3.slot2.20261215T221007Z.A50285BI.2.txt");
  EXPECT_EQ(stationLogPath(folder, "/dev/ttyUSB0", 1, time, ""),
            folder + "/KVuploader_Log.dev_ttyUSB0.slot1.20261215T221007Z.txt");
  std::filesystem::remove_all(folder);
}

TEST(StationView, SlotLinesAndFooter) {
  SlotModel slot;
  slot.slot = 1;
  slot.port = "COM1";
  slot.identity = "";  // as the station leaves it for a pty
  slot.phase = SlotPhase::Updating;
  slot.progress = {PortState::Sending, 50, 200};
  slot.tryStartedAt = 0s;
  slot.tryNumber = 2;
  slot.passed = 3;
  EXPECT_EQ(
      formatSlotLine(slot, 6, 100, 12s),
      "1 COM1    sending  25%   12 s (try 2)                   3 PASS 0 FAIL  no USB identity");
  slot.heldBySignalSince = 5s;  // its process stopped by SIGSTOP
  const std::string held = formatSlotLine(slot, 6, 100, 12s);
  EXPECT_EQ(held.rfind("1 COM1    stopped by a signal since 7 s  ", 0), 0u) << held;
  EXPECT_NE(held.find("3 PASS 0 FAIL"), std::string::npos) << held;
  slot.heldBySignalSince.reset();
  slot.phase = SlotPhase::Failed;
  slot.last = SlotResult{};
  slot.last->message = "no answer from the device on COM1 and a long tail of words";
  const std::string narrow = formatSlotLine(slot, 4, 50, 12s);
  EXPECT_EQ(narrow.size(), 50u) << narrow;
  EXPECT_EQ(narrow.rfind("1 COM1  FAIL ", 0), 0u) << narrow;
  EXPECT_EQ(narrow.substr(narrow.size() - 13), "3 PASS 0 FAIL");
  EXPECT_EQ(formatSlotLine(slot, 4, 30, 12s).size(), 30u);
  // The reason below, under the state's column, broken at blanks.
  EXPECT_EQ(slotNoteLines(slot, 4, 50, 2),
            (std::vector<std::string>{"        no answer from the device on COM1 and a",
                                      "        long tail of words"}));

  StationSnapshot totals;
  totals.passed = 3;
  totals.failed = 1;
  totals.firstBoardAt = 0s;
  totals.now = 3600s;
  EXPECT_EQ(formatStationFooter(totals), "4 boards: 3 PASS, 1 FAIL (75.0% pass), 4 boards/h");
}

// What a slot's line says in each of its states, from the model alone.
TEST(StationView, EachStateOfASlot) {
  SlotResult failed;
  failed.message = "no answer";
  SlotResult passed;
  passed.passed = true;
  const struct {
    SlotPhase phase;
    std::optional<SlotResult> last;
    bool rearmedWithoutUnplug;
    const char* says;
    const char* note;  // on the lines below
  } cases[] = {
      {SlotPhase::Waiting, std::nullopt, false, "waiting for a board ", ""},
      {SlotPhase::Waiting, passed, false, "waiting for a board (last: PASS)", ""},
      {SlotPhase::Waiting, failed, false, "waiting for a board (last: FAIL)", ""},
      {SlotPhase::WaitingForAdapter, std::nullopt, false, "waiting for its adapter", ""},
      {SlotPhase::Settling, std::nullopt, false, "board found, starting ", ""},
      {SlotPhase::Settling, passed, true, "board found, starting ",
       "re-armed by the timer, the board never left"},
      {SlotPhase::Updating, std::nullopt, false, "sending  25%   12 s (try 1)", ""},
      {SlotPhase::RetryWait, failed, false, "FAIL, try 2 once it answers ", "no answer"},
      {SlotPhase::Passed, passed, false, "PASS ", ""},
      {SlotPhase::Failed, failed, false, "FAIL ", "no answer"},
      {SlotPhase::Held, failed, false, "held: 3 FAILs in a row, check the fixture", "no answer"},
  };
  for (const auto& c : cases) {
    SlotModel slot;
    slot.slot = 4;
    slot.port = "COM7";
    slot.phase = c.phase;
    slot.last = c.last;
    slot.rearmedWithoutUnplug = c.rearmedWithoutUnplug;
    slot.progress = {PortState::Sending, 50, 200};
    slot.tryNumber = 1;
    slot.failsInARow = 3;
    const std::string line = formatSlotLine(slot, 4, 120, 12s);
    EXPECT_EQ(line.rfind(std::string("4 COM7  ") + c.says, 0), 0u) << line;
    // The counts keep their column in every state, whatever the reason's length.
    EXPECT_EQ(line.find("0 PASS 0 FAIL"), 54u) << line;
    EXPECT_EQ(slotNote(slot), c.note);
    if (slot.last) {
      slot.last->message = std::string(300, 'x');
      EXPECT_EQ(formatSlotLine(slot, 4, 120, 12s), line);
    }
    const bool red = c.phase == SlotPhase::Failed || c.phase == SlotPhase::Held;
    EXPECT_EQ(slotColour(slot), c.phase == SlotPhase::Passed ? "\x1b[32m"
                                : red                        ? "\x1b[31m"
                                                             : "")
        << line;
  }
}

// Eight slots and a footer need nine rows: a terminal with fewer says so
// in one line instead of scrolling copies of the drawing away.
TEST(StationView, AScreenTooSmallForTheSlotsSaysSo) {
  StationSnapshot station;
  for (int i = 1; i <= 8; ++i) {
    SlotModel slot;
    slot.slot = i;
    slot.port = "COM" + std::to_string(i);
    station.slots.push_back(slot);
  }
  const struct {
    int rows;
    size_t lines;
  } cases[] = {{6, 1}, {8, 1}, {9, 9}, {24, 9}};
  for (const auto& c : cases) {
    const std::vector<std::string> lines = stationScreenLines(station, 80, c.rows);
    ASSERT_EQ(lines.size(), c.lines) << c.rows;
    if (c.lines == 1) {
      EXPECT_EQ(lines[0], "the screen is too small: " + std::to_string(c.rows) +
                              " rows, the slots need 9; make it taller");
    } else {
      EXPECT_EQ(lines[7].rfind("8 COM8", 0), 0u) << lines[7];
    }
  }
}

// A record that takes no line stays in sight on a line of its own below the
// footer, saying whether boards are held for it, until a line is written.
TEST(StationView, ARecordThatTakesNoLineStaysOnTheScreen) {
  StationSnapshot station;
  SlotModel slot;
  slot.slot = 1;
  slot.port = "COM1";
  station.slots.push_back(slot);
  EXPECT_EQ(stationScreenLines(station, 120, 24).size(), 2u);
  station.recordError = "the update record could not be written: \"r.jsonl\": Is a directory";
  const struct {
    bool required;
    const char* says;
  } cases[] = {{true, "no new board starts until the record takes a line"},
               {false, "the boards' lines are missing from the record"}};
  for (const auto& c : cases) {
    station.recordRequired = c.required;
    const std::vector<std::string> lines = stationScreenLines(station, 160, 24);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], station.recordError + "; " + c.says);
    // Its line counts among the rows the screen needs.
    EXPECT_EQ(stationScreenLines(station, 160, 2).size(), 1u);
  }
}

// A FAIL's reason takes lines of its own below its slot as the rows allow:
// two each, then one each, then for the first slots; never a slot or the
// footer less.
TEST(StationView, ReasonsTakeTheRowsThatAreLeft) {
  StationSnapshot station;
  for (int i = 1; i <= 3; ++i) {
    SlotModel slot;
    slot.slot = i;
    slot.port = "COM" + std::to_string(i);
    if (i != 2) {
      slot.phase = SlotPhase::Failed;
      slot.last = SlotResult{};
      slot.last->message =
          "the device reported ERROR for line 830 of the image, which it "
          "could not write into its flash";
    }
    station.slots.push_back(slot);
  }
  const struct {
    int rows;
    std::vector<int> slotOfLine;  // 0: the footer
  } cases[] = {
      {24, {1, 1, 1, 2, 3, 3, 3, 0}},
      {6, {1, 1, 2, 3, 3, 0}},
      {5, {1, 1, 2, 3, 0}},
      {4, {1, 2, 3, 0}},
  };
  for (const auto& c : cases) {
    const std::vector<ScreenLine> lines = stationScreen(station, 81, c.rows);
    ASSERT_EQ(lines.size(), c.slotOfLine.size()) << c.rows;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].slot ? lines[i].slot->slot : 0, c.slotOfLine[i]) << c.rows << " " << i;
      EXPECT_LE(lines[i].text.size(), 80u) << lines[i].text;
    }
    if (c.slotOfLine[1] == 1) {
      EXPECT_EQ(lines[1].text.rfind("        the device reported ERROR", 0), 0u) << lines[1].text;
    }
  }
  EXPECT_EQ(stationScreen(station, 81, 3).size(), 1u);  // too small, as without reasons
}

TEST(StationRecord, ATryNamesItsStationSlotAndTry) {
  UpdateRecordEntry entry;
  EXPECT_EQ(recordLine(entry).find("\"slot\""), std::string::npos);  // not a station's
  entry.stationName = "bench-2";
  entry.slot = 3;
  entry.tryNumber = 2;
  const std::string line = recordLine(entry);
  EXPECT_NE(line.find("\"station\":\"bench-2\",\"slot\":3,\"try\":2}"), std::string::npos) << line;
}

TEST(StationRecord, HistoryPassesOverTheEndsOfCycles) {
  const HistoryRead read = readHistory(
      "{\"start\":\"2026-12-15T23:27:35.328Z\",\"port\":\"COM4\",\"resultName\":\"updated\","
      "\"station\":\"b\",\"slot\":2,\"try\":1}\n"
      "{\"event\":\"cycle-end\",\"time\":\"2026-12-15T23:27:50.719Z\",\"port\":\"COM4\","
      "\"endedBy\":\"unplug\"}\n",
      {});
  ASSERT_EQ(read.lines.size(), 1u);
  EXPECT_NE(read.lines[0].find("\"try\":1"), std::string::npos);
  EXPECT_TRUE(read.warnings.empty());
}

}  // namespace
}  // namespace kvcli

namespace kvcli {
namespace {

// What a terminal sends, key by key, and what the station makes of each.
TEST(StationKeys, TerminalKeys) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<StationKeyPress> expected;
  };
  const StationKeyPress N = StationKey::None;
  const StationKeyPress R = StationKey::Rearm;
  const StationKeyPress Q = StationKey::Quit;
  const auto slot = [](int number) { return StationKeyPress(StationKey::RearmSlot, number); };
  const std::vector<Case> cases = {
      {"q needs no Enter", "q", {Q}},
      {"Q too", "Q", {Q}},
      {"Enter as LF", "\n", {R}},
      {"Enter as CR", "\r", {R}},
      {"Enter as CR LF is one", "\r\n", {R, N}},
      {"two Enters", "\n\n", {R, R}},
      {"two CR LFs", "\r\n\r\n", {R, N, R, N}},
      {"other keys", "x 0", {N, N, N}},
      {"a slot's own key", "1", {slot(1)}},
      {"slots 1 to 9 have one", "92", {slot(9), slot(2)}},
      {"a digit in a sequence is none", "\x1b[1~", {N, N, N, N}},
      {"an arrow", "\x1b[A", {N, N, N}},
      {"F2 is no Q", "\x1bOQ", {N, N, N}},
      {"a key with a modifier", "\x1b[1;5Q", {N, N, N, N, N, N}},
      {"keys after a sequence count", "\x1b[15~q", {N, N, N, N, N, Q}},
      {"a lone escape, then q", "\x1bq", {N, Q}},
      {"two escapes, then Enter", "\x1b\x1b\n", {N, N, R}},
  };
  for (const Case& c : cases) {
    StationKeys keys;
    std::vector<StationKeyPress> got;
    for (const char key : c.typed) {
      got.push_back(keys.take(key));
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(StationKeys, PipedLines) {
  const std::vector<std::pair<std::string, StationKeyPress>> cases = {
      {"q", StationKey::Quit},
      {"Q", StationKey::Quit},
      {"q\r", StationKey::Quit},
      {"", StationKey::Rearm},
      {"\r", StationKey::Rearm},
      {"quit", StationKey::Rearm},
      {" q", StationKey::Rearm},
      {"3", {StationKey::RearmSlot, 3}},
      {"3\r", {StationKey::RearmSlot, 3}},
      {"0", StationKey::Rearm},
      {"12", StationKey::Rearm},
  };
  for (const auto& [line, expected] : cases) {
    const StationKeyPress got = stationLineKey(line);
    EXPECT_TRUE(got == expected) << '"' << line << '"';
  }
}

}  // namespace
}  // namespace kvcli
