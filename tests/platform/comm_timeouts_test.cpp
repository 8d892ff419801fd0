// A Windows port's time-outs as the wait for bytes changes them, against a
// driver that keeps them the way a Windows driver does (past our handle).

#include <vector>

#include <gtest/gtest.h>

#include "platform/comm_timeouts.h"

namespace kv {
namespace {

constexpr uint32_t kMax = 0xFFFFFFFF;

class FakeDriver final : public CommTimeoutsDriver {
 public:
  bool getTimeouts(CommTimeouts& timeouts) override {
    ++gets;
    timeouts = current;
    return !refuseGet;
  }
  bool setTimeouts(const CommTimeouts& timeouts) override {
    if (refuseSet) {
      return false;
    }
    current = timeouts;
    sets.push_back(timeouts);
    return true;
  }

  CommTimeouts current;
  std::vector<CommTimeouts> sets;
  int gets = 0;
  bool refuseGet = false;
  bool refuseSet = false;
};

// What another program (or the previous one) left on the driver.
const CommTimeouts kFound{50, 10, 2000, 5, 500};

TEST(CommTimeouts, TheDriversOwnComeBackAtCloseAndWritesKeepTheirs) {
  FakeDriver driver;
  driver.current = kFound;
  ReadTimeouts timeouts(driver);
  ASSERT_TRUE(timeouts.use(1000));
  EXPECT_EQ(driver.current, (CommTimeouts{kMax, kMax, 1000, 5, 500}));
  ASSERT_TRUE(timeouts.use(1000));  // unchanged: no driver call
  ASSERT_TRUE(timeouts.use(20));
  EXPECT_EQ(driver.current, (CommTimeouts{kMax, kMax, 20, 5, 500}));
  EXPECT_EQ(driver.sets.size(), 2u);
  EXPECT_EQ(driver.gets, 1);

  timeouts.restore();
  EXPECT_EQ(driver.current, kFound);
  timeouts.restore();  // closed twice: put back once
  EXPECT_EQ(driver.sets.size(), 3u);
}

TEST(CommTimeouts, APortNeverWaitedOnIsLeftAlone) {
  FakeDriver driver;
  driver.current = kFound;
  ReadTimeouts timeouts(driver);
  timeouts.restore();
  EXPECT_TRUE(driver.sets.empty());
  EXPECT_EQ(driver.gets, 0);
}

TEST(CommTimeouts, ARefusalIsReportedAndTheNextWaitTriesAgain) {
  FakeDriver driver;
  driver.current = kFound;
  ReadTimeouts timeouts(driver);
  driver.refuseGet = true;
  EXPECT_FALSE(timeouts.use(1000));
  timeouts.restore();  // nothing known to put back
  EXPECT_TRUE(driver.sets.empty());

  driver.refuseGet = false;
  driver.refuseSet = true;
  EXPECT_FALSE(timeouts.use(1000));
  driver.refuseSet = false;
  ASSERT_TRUE(timeouts.use(1000));  // not taken for set after the refusal
  EXPECT_EQ(driver.current, (CommTimeouts{kMax, kMax, 1000, 5, 500}));
  timeouts.restore();
  EXPECT_EQ(driver.current, kFound);  // the first reading, not the changed ones
}

}  // namespace
}  // namespace kv
