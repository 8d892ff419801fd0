// A stop asked for while the update waits, in whatever wait: it ends within
// about a second of the request, in virtual time.

#include <string>
#include <vector>

#include "engine/log_markers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/stop_at_clock.h"

namespace kvtest {
namespace {

using namespace std::chrono_literals;

const std::string kLine = "S1130000000102030405060708090A0B0C0D0E0F64\r\n";

struct StopCase {
  const char* name;
  std::string command;                                  // written without its LF
  std::vector<std::pair<int64_t, std::string>> device;  // arrival (ms) -> bytes
  int64_t stopMs;
  int result;
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<std::pair<int64_t, std::string>> banners() {
  std::vector<std::pair<int64_t, std::string>> chunks;
  for (int64_t at = 0; at < 600000; at += 1000) {
    chunks.emplace_back(at, "banner\r\n");
  }
  return chunks;
}

class StopDuring : public EngineTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopDuring, EndsTheExchangeWithinASecond) {
  const StopCase& c = GetParam();
  openLog();
  for (const auto& [atMs, bytes] : c.device) {
    m_port->arriveAt(std::chrono::milliseconds(atMs), bytes);
  }
  StopAtClock stopAt(*m_clock, std::chrono::milliseconds(c.stopMs));
  int length = static_cast<int>(c.command.size());
  if (c.command.back() == '\n') {
    --length;
  }
  EXPECT_EQ(g_job.SendCommand(c.command.c_str(), length), c.result);
  EXPECT_GE(elapsedMs(), c.stopMs);
  EXPECT_LE(elapsedMs(), c.stopMs + 1000);
  // The device did not run out of time: nothing says it did.
  EXPECT_EQ(logBytes().find("[INTERVAL OVER]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, StopDuring,
    ::testing::Values(
        StopCase{"SilentAttention", "at\r", {}, 10000, 0},
        StopCase{"SilentReply", kLine, {}, 3100, 0},
        StopCase{"ShortWritePause", "!!reset\r", {{1000, "OK\r\n"}}, 100, 0},
        // What the device said before the stop is still taken in and logged.
        StopCase{"ReplyAlreadyWaiting", "!!reset\r", {{0, "OK\r\n"}}, 100, 1},
        // The line in flight still gets its reply, for a moment.
        StopCase{"ReplyJustAfterTheStop", kLine, {{600, "."}}, 100, 1},
        StopCase{"ReplyLongAfterTheStop", kLine, {{1500, "."}}, 100, 0},
        StopCase{"ChattyDevice", kLine, banners(), 10000, 0},
        StopCase{"HungErase", kLine, {{0, "Sect Erase\r\n"}}, 10000, 0},
        StopCase{"ChattyErase", kLine,
                 [] {
                   auto chunks = banners();
                   chunks.insert(chunks.begin(), {0, "Sect Erase\r\n"});
                   return chunks;
                 }(),
                 10000, 0},
        // The reply is complete: the pause is cut short, the answer stands.
        StopCase{
            "SectWritePause", kLine, {{0, "Sect Erase\r\n"}, {1000, "Sect Write\r\n"}}, 1500, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvtest
