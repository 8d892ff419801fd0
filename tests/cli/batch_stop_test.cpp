// The batch's grace for ports that do not stop when asked, in virtual time.

#include <gtest/gtest.h>

#include "cli/supervision/stop_grace.h"
#include "testkit/virtual_clock.h"

namespace kvcli {
namespace {

using namespace std::chrono_literals;

TEST(BatchStop, GraceThenSigtermThenSigkillEachOnce) {
  kvtest::ScopedVirtualClock clock;
  StopDeadline deadline;
  clock->advance(60s);
  EXPECT_EQ(deadline.due(), std::nullopt);  // nothing asked yet
  deadline.update(1, 0);                    // the first Ctrl-C only warns
  clock->advance(60s);
  EXPECT_EQ(deadline.due(), std::nullopt);

  deadline.update(2, 0);
  clock->advance(4999ms);
  EXPECT_EQ(deadline.due(), std::nullopt);
  deadline.update(3, 0);  // later Ctrl-Cs do not move the grace
  clock->advance(1ms);
  EXPECT_EQ(deadline.due(), StopStep::Terminate);
  EXPECT_EQ(deadline.due(), std::nullopt);
  clock->advance(1999ms);
  EXPECT_EQ(deadline.due(), std::nullopt);
  clock->advance(1ms);
  EXPECT_EQ(deadline.due(), StopStep::Kill);
  clock->advance(60s);
  EXPECT_EQ(deadline.due(), std::nullopt);
}

// The ports finish their images first: the grace of a stop begins once
// theirs has run out, or at a second request.
TEST(BatchStop, ARequestToEndWaitsForTheImagesFirst) {
  kvtest::ScopedVirtualClock clock;
  StopDeadline deadline;
  deadline.update(0, 1);
  clock->advance(kFinishGrace + StopDeadline::kStopGrace - 1ms);
  deadline.update(0, 1);  // looked at again: the grace does not move
  EXPECT_EQ(deadline.due(), std::nullopt);
  clock->advance(1ms);
  EXPECT_EQ(deadline.due(), StopStep::Terminate);
  // Late: both steps are due, one per look, as the batch's loop looks every 100 ms.
  clock->advance(10s);
  EXPECT_EQ(deadline.due(), StopStep::Kill);
}

TEST(BatchStop, ASecondRequestToEndOrCtrlCStartsTheGraceAtOnce) {
  for (const auto& [interrupts, terminates] : {std::pair{0, 2}, std::pair{2, 1}}) {
    kvtest::ScopedVirtualClock clock;
    StopDeadline deadline;
    deadline.update(0, 1);
    clock->advance(10s);
    deadline.update(interrupts, terminates);
    clock->advance(StopDeadline::kStopGrace - 1ms);
    EXPECT_EQ(deadline.due(), std::nullopt);
    clock->advance(1ms);
    EXPECT_EQ(deadline.due(), StopStep::Terminate);
  }
}

TEST(FinishGrace, OverOnceAfterTheGraceOfTheFirstRequest) {
  kvtest::ScopedVirtualClock clock;
  FinishGrace grace;
  clock->advance(kFinishGrace * 2);
  EXPECT_FALSE(grace.over());  // nothing asked
  grace.asked();
  clock->advance(kFinishGrace - 1ms);
  grace.asked();  // a later request does not move it
  EXPECT_FALSE(grace.over());
  clock->advance(1ms);
  EXPECT_TRUE(grace.over());
  EXPECT_FALSE(grace.over());
}

}  // namespace
}  // namespace kvcli
