#pragma once
// Every pause and every reading of time in the engine goes through here, so
// that tests can run the protocol's long waits in virtual time.

#include <chrono>
#include <cstdint>

namespace kv {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since an arbitrary start.
  virtual std::chrono::nanoseconds now() = 0;
  virtual void sleepFor(std::chrono::milliseconds duration) = 0;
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
