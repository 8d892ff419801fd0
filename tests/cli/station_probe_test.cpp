// The station's look at a slot's port, against a scripted device in virtual
// time: what counts as an answer to "at", and how long a quiet port is waited
// for.

#include <gtest/gtest.h>

#include <string>

#include "cli/station/station.h"
#include "testkit/scripted_port.h"
#include "testkit/virtual_clock.h"

namespace kvcli {
namespace {

using namespace std::chrono_literals;

struct ProbeCase {
  const char* name;
  std::string reply;
  std::chrono::milliseconds after;  // from "at"
  bool answers;
};

class AnswersAttention : public testing::TestWithParam<ProbeCase> {};

TEST_P(AnswersAttention, FindsOkLineInTime) {
  kvtest::ScopedVirtualClock clock;
  kvtest::ScriptedPort port(*clock);
  port.setMaxReadChunk(1);  // the token split over reads, as a slow line hands it
  const ProbeCase& probe = GetParam();
  port.setResponder([&probe](const std::string& written, kvtest::ScriptedPort& device) {
    if (written == "at\r" && !probe.reply.empty()) {
      device.arrive(probe.reply, probe.after);
    }
  });

  EXPECT_EQ(answersAttention(port), probe.answers);

  EXPECT_EQ(port.allWritten(), "at\r");
  const kv::LineSettings line = port.settings();
  EXPECT_EQ(line.baudRate, 115200u);
  EXPECT_EQ(line.byteSize, 8);
  EXPECT_EQ(line.parity, kv::kParityNone);
  EXPECT_EQ(line.stopBits, kv::kStopBitsOne);
  // A quiet port costs half a second and no more.
  EXPECT_LE(clock->elapsedMs(), probe.answers ? probe.after : 500ms);
  if (!probe.answers) {
    EXPECT_GE(clock->elapsedMs(), 500ms);
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, AnswersAttention,
                         testing::Values(ProbeCase{"Ok", "OK\r\n", 5ms, true},
                                         ProbeCase{"OkAfterEcho", "at\r\nOK\r\n", 5ms, true},
                                         ProbeCase{"OkJustInTime", "OK\r\n", 490ms, true},
                                         ProbeCase{"OkTooLate", "OK\r\n", 600ms, false},
                                         ProbeCase{"OkWithoutLineEnd", "OK", 5ms, false},
                                         ProbeCase{"Error", "ERROR\r\n", 5ms, false},
                                         ProbeCase{"Silent", "", 0ms, false}),
                         [](const testing::TestParamInfo<ProbeCase>& info) {
                           return info.param.name;
                         });

TEST(AnswersAttentionPort, HungUpPortEndsTheProbeAtOnce) {
  kvtest::ScopedVirtualClock clock;
  kvtest::ScriptedPort port(*clock);
  port.hangUp();
  EXPECT_FALSE(answersAttention(port));
  EXPECT_LT(clock->elapsedMs(), 100ms);
}

}  // namespace
}  // namespace kvcli
