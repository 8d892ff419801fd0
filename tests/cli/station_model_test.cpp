// The station's model: the JSON a watching program reads, and how views are
// told of changes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "cli/station/station_model.h"
#include "cli/station/station_state_json.h"
#include "testkit/virtual_clock.h"

namespace kvcli {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

WallTime at(std::chrono::seconds offset) {
  return std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 22h + 10min + offset;
}

SlotModel slotIn(SlotPhase phase) {
  SlotModel slot;
  slot.slot = 2;
  slot.port = "COM3";
  slot.identity = "usb 0403:6001";
  slot.phase = phase;
  // 30 of 120 is the 25 percent expected in the JSON.
  slot.progress = {PortState::Sending, 30, 120};
  slot.tryNumber = 1;
  slot.passed = 4;
  slot.failed = 1;
  return slot;
}

// A failure with every optional part known, so that none of its fields comes out as null.
SlotResult failure() {
  SlotResult result;
  result.result = 4;
  result.resultName = "transfer-failed";
  result.cause = "device-silent";
  result.failingLine = 830;
  result.message = "the device stopped answering at line 830";
  result.log = "logs/KVuploader_Log.COM3.slot2.txt";
  result.end = at(5s);
  return result;
}

TEST(StationStateJson, TheWholeObject) {
  StationSnapshot station;
  station.station = "bench-2";
  station.image = {"images/board.mot", "ab12", "KQ-7 v3"};
  station.startedAt = at(0s);
  station.slots.push_back(slotIn(SlotPhase::Failed));
  station.slots.back().last = failure();
  // The totals are the station's own counts, not sums over the slots: the slot here says 4 and 1,
  // the totals say 2 and 1, and the pass rate is 2 of 3, or 66.7.
  station.passed = 2;
  station.failed = 1;
  station.firstBoardAt = 0s;
  // Half an hour after the first board with three boards counted gives 6.0 boards per hour.
  station.now = 1800s;
  addRecentResult(station, {2, "COM3", failure()});
  station.recordError = "the update record could not be written: disk full";
  station.recordRequired = true;

  // ordered_json keeps the keys in the order they are written here, so this list also fixes their
  // order in the output.
  const json last = {{"result", "FAIL"},
                     {"resultName", "transfer-failed"},
                     {"cause", "device-silent"},
                     {"failingLine", 830},
                     {"message", "the device stopped answering at line 830"},
                     {"log", "logs/KVuploader_Log.COM3.slot2.txt"},
                     {"end", "2026-12-15T22:10:05.000Z"}};
  json recent = {{"slot", 2}, {"port", "COM3"}};
  // A recent entry is the slot and port followed by the same fields as a slot's last result;
  // update appends them after the two keys already there.
  recent.update(last);
  const json expected = {
      {"station", "bench-2"},
      {"image", {{"path", "images/board.mot"}, {"sha256", "ab12"}, {"header", "KQ-7 v3"}}},
      {"startedAt", "2026-12-15T22:10:00.000Z"},
      {"slots",
       {{{"slot", 2},
         {"port", "COM3"},
         {"identity", "usb 0403:6001"},
         {"state", "fail"},
         {"percent", 25},
         {"try", 1},
         {"passed", 4},
         {"failed", 1},
         {"last", last}}}},
      {"totals", {{"passed", 2}, {"failed", 1}, {"passRate", 66.7}, {"boardsPerHour", 6.0}}},
      {"recordError", "the update record could not be written: disk full"},
      {"recordRequired", true},
      {"recordWaiting", {{"lines", 0}, {"since", nullptr}}},
      {"recent", {recent}}};
  // Comparing indented text makes the order of keys count and lets a failure show the line that
  // differs.
  EXPECT_EQ(stationStateJson(station).dump(2), expected.dump(2));
}

// What changes from one slot to the next: its state's name, and what is
// left out (null) when it is not known.
TEST(StationStateJson, SlotStatesAndUnknowns) {
  struct Case {
    SlotPhase phase;
    bool withResult;
    const char* state;
    // The text "null" is expected where there is no result. A null pointer marks the cases that
    // have one, whose fields are then checked singly.
    const char* slotLast;  // the slot's "last", dumped
  };
  const Case cases[] = {
      {SlotPhase::Waiting, false, "waiting", "null"},
      {SlotPhase::WaitingForAdapter, false, "waiting-for-adapter", "null"},
      {SlotPhase::Settling, false, "settling", "null"},
      {SlotPhase::Updating, false, "updating", "null"},
      {SlotPhase::RetryWait, true, "retry-wait", nullptr},
      {SlotPhase::Passed, true, "pass", nullptr},
      {SlotPhase::Failed, true, "fail", nullptr},
      {SlotPhase::Held, true, "held", nullptr},
  };
  for (const Case& c : cases) {
    StationSnapshot station;
    station.slots.push_back(slotIn(c.phase));
    if (c.withResult) {
      SlotResult passed;
      // Of the phases that carry a result, Passed alone gets a passing one; a slot in RetryWait,
      // Failed or Held shows FAIL.
      passed.passed = c.phase == SlotPhase::Passed;
      passed.resultName = passed.passed ? "updated" : "no-answer";
      passed.end = at(1s);
      station.slots.back().last = passed;
    }
    // Being const, the object cannot gain a missing key as null on lookup, which would let the
    // null checks below succeed for a key that was dropped.
    const json object = stationStateJson(station);
    const json& slot = object["slots"][0];
    EXPECT_EQ(slot["state"], c.state);
    if (c.slotLast != nullptr) {
      EXPECT_EQ(slot["last"].dump(), c.slotLast) << c.state;
    } else {
      EXPECT_EQ(slot["last"]["result"], c.phase == SlotPhase::Passed ? "PASS" : "FAIL");
      // No cause, line nor log known: null, not an empty text or 0.
      EXPECT_TRUE(slot["last"]["cause"].is_null()) << c.state;
      EXPECT_TRUE(slot["last"]["failingLine"].is_null()) << c.state;
      EXPECT_TRUE(slot["last"]["log"].is_null()) << c.state;
    }
    // No board counted yet: no pass rate, and no boards per hour.
    EXPECT_TRUE(object["totals"]["passRate"].is_null());
    // With nothing counted the hourly rate is the number 0.0, while the pass rate, which would
    // divide by zero, is null.
    EXPECT_EQ(object["totals"]["boardsPerHour"], 0.0);
  }
}

TEST(StationStateJson, TextsThatAreNotUtf8StillDump) {
  StationSnapshot station;
  // The bytes 0xFF and 0xFE cannot occur in UTF-8.
  station.station = "bench\xff";
  station.slots.push_back(slotIn(SlotPhase::Waiting));
  station.slots.back().port = "/dev/tty\xfe";
  // By default dump throws on invalid UTF-8. The replace handler writes U+FFFD instead, the bytes
  // EF BF BD looked for below.
  const std::string text =
      stationStateJson(station).dump(-1, ' ', false, json::error_handler_t::replace);
  EXPECT_NE(text.find("bench\xef\xbf\xbd"), std::string::npos) << text;
}

TEST(StationModel, BoardsPerHourCountFromTheFirstBoard) {
  StationSnapshot station;
  station.now = 12s;
  EXPECT_EQ(station.boardsPerHour(), 0.0);  // none started: no rate, however long it ran
  station.firstBoardAt = 10s;
  EXPECT_EQ(station.boardsPerHour(), 0.0);  // started, none counted
  station.passed = 3;
  // The hour runs from the first board at 10s. Counted from zero, three boards in 3610 seconds
  // would give slightly less than 3.0.
  station.now = 10s + 1h;
  EXPECT_DOUBLE_EQ(station.boardsPerHour(), 3.0);
  station.failed = 1;
  // Failed boards count in the total: 3 passed of 4.
  EXPECT_DOUBLE_EQ(*station.passRate(), 75.0);
}

TEST(StationModel, RecentKeepsTheLatestTwentyNewestFirst) {
  StationSnapshot station;
  // Of 25 results the first five drop out, leaving 25 at the front down to 6 at the back.
  for (int i = 1; i <= 25; ++i) {
    addRecentResult(station, {i, "COM" + std::to_string(i), {}});
  }
  // This has to stop the test on failure, because front and back of an empty list are undefined.
  ASSERT_EQ(station.recent.size(), kRecentResults);
  EXPECT_EQ(station.recent.front().slot, 25);
  EXPECT_EQ(station.recent.back().slot, 6);
}

// Each publish is one change: the views hear of it with the state after it
// and the event, a copy taken at any time is the last one published, and a
// view that went is told nothing more.
TEST(StationModel, ViewsHearOfEveryChange) {
  kvtest::ScopedVirtualClock clock;
  StationModel model;
  StationSnapshot state;
  state.slots.push_back(slotIn(SlotPhase::Waiting));
  struct Heard {
    uint64_t version;
    SlotPhase phase;
    std::optional<SlotEventKind> event;
  };
  std::vector<Heard> heard;
  // Subscribing must not call the view by itself: two publishes before it leaves give exactly two
  // entries. The callback writes to heard by reference, so heard has to outlive the subscription.
  const int id = model.subscribe([&](const StationSnapshot& s, const SlotEvent* event) {
    // The version comes from the model, as the state handed to publish never sets one here. The
    // event pointer is null when publish is called without an event.
    heard.push_back({s.version, s.slots[0].phase,
                     event ? std::optional<SlotEventKind>(event->kind) : std::nullopt});
  });
  model.publish(state);
  state.slots[0].phase = SlotPhase::Updating;
  const SlotEvent started{0, SlotEventKind::TryStarted, {}};
  model.publish(state, &started);
  // The state's own time is never set in this test, so the 3s in the copy can only come from the
  // clock when snapshot is called.
  clock->advance(3s);
  EXPECT_EQ(model.version(), 2u);
  const StationSnapshot copy = model.snapshot();
  EXPECT_EQ(copy.slots[0].phase, SlotPhase::Updating);
  EXPECT_EQ(copy.now, 3s);  // the copy's time is when it was taken
  model.unsubscribe(id);
  // This publish still raises the version to 3, but the list of what was heard stays at two.
  model.publish(state);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].version, 1u);
  EXPECT_FALSE(heard[0].event);
  EXPECT_EQ(heard[1].version, 2u);
  EXPECT_EQ(heard[1].phase, SlotPhase::Updating);
  EXPECT_EQ(heard[1].event, SlotEventKind::TryStarted);
  EXPECT_EQ(model.version(), 3u);
}

}  // namespace
}  // namespace kvcli
