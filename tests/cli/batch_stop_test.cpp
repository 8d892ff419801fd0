// The batch's grace for ports that do not stop when asked, in virtual time.

#include <gtest/gtest.h>

#include "cli/batch_stop.h"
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

TEST(BatchStop, ASignalToEndStartsTheGraceAtOnce) {
  kvtest::ScopedVirtualClock clock;
  StopDeadline deadline;
  deadline.update(0, 15);
  clock->advance(5s);
  EXPECT_EQ(deadline.due(), StopStep::Terminate);
  // Late: both steps are due, one per look, as the batch's loop looks every 100 ms.
  clock->advance(10s);
  EXPECT_EQ(deadline.due(), StopStep::Kill);
}

}  // namespace
}  // namespace kvcli
