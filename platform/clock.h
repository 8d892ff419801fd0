#pragma once
// Every pause and every reading of time in the engine goes through here, so
// that tests can run the protocol's long waits in virtual time.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kv {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since an arbitrary start.
  virtual std::chrono::nanoseconds now() = 0;
  virtual void sleepFor(std::chrono::milliseconds duration) = 0;
  // A pause that a notify of `changed` may end early (`lock` held on entry
  // and on return, free meanwhile); callers check what they wait for and the
  // time again, as after any wait on a condition. By default (the clocks
  // tests install) the whole time passes at once, as if nobody notified.
  virtual void waitFor(std::condition_variable& /*changed*/, std::unique_lock<std::mutex>& lock,
                       std::chrono::milliseconds most) {
    lock.unlock();
    sleepFor(most);
    lock.lock();
  }
  // Calendar time in whole seconds since 1970-01-01 00:00 UTC.
  virtual int64_t calendarSeconds() = 0;
};

// The clock in force; the system clock unless a test installed another.
Clock& clock();
// Installs `replacement` (nullptr: back to the system clock). Not thread-safe:
// call it while no worker runs.
void setClock(Clock* replacement);

inline void sleepMs(int64_t ms) {
  clock().sleepFor(std::chrono::milliseconds(ms));
}

}  // namespace kv
