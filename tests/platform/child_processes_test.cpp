// The wait of a batch's or a station's loop, ended early by another thread's
// news: a probe's answer must not sit until the wait runs out.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/child_processes.h"

namespace kv {
namespace {

using Clock = std::chrono::steady_clock;

// Far longer than any wake-up takes: a wait that ran its course would show.
constexpr int kLongWaitMs = 60000;

TEST(ChildProcesses, AWakeEndsTheWaitUnderWayOrTheNextOne) {
  ChildProcesses processes;
  processes.allowWakes();
  // Before the wait: the wait that follows returns at once.
  processes.wake();
  auto begun = Clock::now();
  EXPECT_TRUE(processes.wait(kLongWaitMs).empty());
  EXPECT_LT(Clock::now() - begun, std::chrono::seconds(30));
  // From another thread while it waits.
  std::thread waker([&processes] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    processes.wake();
    processes.wake();
  });
  begun = Clock::now();
  EXPECT_TRUE(processes.wait(kLongWaitMs).empty());
  EXPECT_LT(Clock::now() - begun, std::chrono::seconds(30));
  waker.join();
  EXPECT_TRUE(processes.wait(10).empty());
}

}  // namespace
}  // namespace kv
