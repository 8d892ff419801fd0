// The station's dashboard API through a real station against kvsim boards
// plugged in and out: the event stream's states in order, the counts and the
// recent results; and a dashboard port already taken, refused before any slot.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/dashboard/http_client.h"
#include "tests/e2e/e2e_fixture.h"

namespace kve2e {
namespace {

using json = nlohmann::json;

// Starts a real station with its dashboard, follows the event stream over HTTP while simulated
// boards come and go, and checks the states, counts and recent results it sends. The station is
// given port 0, so the system picks a free one, and startStation learns it from the line on
// stderr; everything else needs that number. Each state event is a full picture of all slots, so
// the last one gives the totals and the whole series gives the path of each slot. The second test
// gives a port already being served to another station, which must end without touching its slots.
class StationDashboard : public E2eTest {
 protected:
  // The station's dashboard port, from the line it writes first.
  uint16_t startStation(ChildProcess& station, ChildSetup& setup, const std::string& dashboard,
                        const std::string& tag) {
    setup = cliSetup({"--station", "--record", tag + ".jsonl", "--log-dir", ".", "--dashboard",
                      dashboard, "--port", "COM1", "--port", "COM2", makeImage(80)},
                     tag);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that gives back a port.
    EXPECT_TRUE(station.start(setup));
    const std::string prefix = "dashboard: http://127.0.0.1:";
    for (int i = 0; i < 200; ++i) {
      const std::string shown = readFile(setup.stderrPath);
      if (const size_t at = shown.find(prefix); at != std::string::npos) {
        // stoi stops at the first character that is no digit, so whatever follows the port does no
        // harm.
        return static_cast<uint16_t>(std::stoi(shown.substr(at + prefix.size())));
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    // Reached after about 10 s (200 times 50 ms) without the line. The caller gets 0 and goes on,
    // and its connect then ends the test.
    ADD_FAILURE() << readFile(setup.stderrPath);
    return 0;
  }
};

// The states each slot went through, each once in a row.
std::map<int, std::vector<std::string>> statesSeen(const std::vector<std::string>& events) {
  std::map<int, std::vector<std::string>> seen;
  for (const std::string& event : events) {
    const json state = json::parse(event);
    for (const json& slot : state.at("slots")) {
      std::vector<std::string>& states = seen[slot.at("slot").get<int>()];
      // Only the last state kept is compared, since every event repeats all slots, changed or not.
      // Waiting, waiting, settling becomes waiting, settling, yet a later return to waiting is
      // kept as a step of its own.
      if (states.empty() || states.back() != slot.at("state")) {
        states.push_back(slot.at("state"));
      }
    }
  }
  return seen;
}

TEST_F(StationDashboard, EventsFollowBoardsPluggedInAndOut) {
  ChildProcess station;
  ChildSetup setup;
  const uint16_t port = startStation(station, setup, "0", "station");
  kvdash::test::HttpClient client;
  ASSERT_TRUE(client.connect(port));
  client.send(kvdash::test::request("GET", "/api/events"));
  // The first event must be in before a board is plugged in, or the opening "waiting" of a slot
  // could be missed.
  client.readUntil([](const std::string& s) { return !kvdash::test::stateEvents(s).empty(); });
  // COM1 passes and is taken out; COM2 fails at line 10 and stays.
  startDevice({"--exit-after-reset"}, "COM1");
  startDevice({"--error-at", "10"}, "COM2");
  const std::string stream = client.readUntil(
      [](const std::string& s) {
        const auto events = kvdash::test::stateEvents(s);
        if (events.empty()) {
          return false;
        }
        const json last = json::parse(events.back());
        // The counts alone are not enough: slot 1 is counted as passed while its board is still
        // there, and stopping then would lose its last "waiting". The defaults let an event
        // without one of these fields simply not match.
        return last.value(json::json_pointer("/totals/passed"), 0) == 1 &&
               last.value(json::json_pointer("/totals/failed"), 0) == 1 &&
               last.value(json::json_pointer("/slots/0/state"), "") == "waiting";
      },
      std::chrono::seconds(60));
  const std::vector<std::string> events = kvdash::test::stateEvents(stream);
  // readUntil may also end because its 60 s are over, so what it waited for is checked again here,
  // with the last event shown on failure.
  ASSERT_FALSE(events.empty()) << readFile(setup.stderrPath);
  const json last = json::parse(events.back());
  ASSERT_EQ(last["totals"]["passed"], 1) << events.back();
  ASSERT_EQ(last["slots"][0]["state"], "waiting") << events.back();

  const auto seen = statesSeen(events);
  using States = std::vector<std::string>;
  // The outer parentheses are needed: the macro would take the commas inside the braces as parting
  // its arguments.
  EXPECT_EQ(seen.at(1), (States{"waiting", "settling", "updating", "pass", "waiting"}));
  // The board on COM2 is not taken out, so its slot ends at "fail" and does not go back to
  // waiting.
  EXPECT_EQ(seen.at(2), (States{"waiting", "settling", "updating", "fail"}));
  EXPECT_EQ(last["slots"][0]["passed"], 1);
  EXPECT_EQ(last["slots"][1]["failed"], 1);
  const json& failure = last["slots"][1]["last"];
  EXPECT_EQ(failure["result"], "FAIL");
  EXPECT_EQ(failure["resultName"], "transfer-failed");
  EXPECT_TRUE(fileExists(failure["log"])) << failure;
  // One pass out of two finished boards.
  EXPECT_EQ(last["totals"]["passRate"], 50.0);
  // Newest first, the failure (at line 10) before the pass (80 lines).
  ASSERT_EQ(last["recent"].size(), 2u);
  EXPECT_EQ(last["recent"][0]["result"], "PASS");
  EXPECT_EQ(last["recent"][0]["port"], "COM1");
  EXPECT_EQ(last["recent"][1]["result"], "FAIL");
  EXPECT_EQ(last["recent"][1]["log"], failure["log"]);
  station.signal(SIGINT);
  EXPECT_EQ(station.wait(milliseconds(30'000)), 130);
}

TEST_F(StationDashboard, APortInUseStopsTheStationBeforeAnySlot) {
  ChildProcess first;
  ChildSetup firstSetup;
  // This station keeps running, and so keeps the port, until the second one has been checked.
  const uint16_t port = startStation(first, firstSetup, "0", "first");
  startDevice({}, "COM1");
  ChildProcess second;
  ChildSetup secondSetup;
  secondSetup = cliSetup({"--station", "--record", "second.jsonl", "--dashboard",
                          std::to_string(port), "--port", "COM1", makeImage(10, "b.mot")},
                         "second");
  ASSERT_TRUE(second.start(secondSetup));
  EXPECT_EQ(second.wait(milliseconds(30'000)), 1);
  // The whole text is compared, so the second station may say nothing about slots before or after
  // the refusal.
  EXPECT_EQ(readFile(secondSetup.stderrPath),
            "kvuploader-cli: cannot serve the dashboard on 127.0.0.1:" + std::to_string(port) +
                ": the port is already in use\n");
  // No record was created, so no update was begun.
  EXPECT_FALSE(fileExists(path("second.jsonl")));
  first.signal(SIGINT);
  first.wait(milliseconds(30'000));
}

}  // namespace
}  // namespace kve2e
