#pragma once
// The program's clock (kv::clock()) as a standard clock, so that the
// forwarding's deadlines and pauses are on the time a test may make virtual.

#include <chrono>

#include "platform/clock.h"

namespace kv::recorddb {

struct Clock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<Clock>;
  static constexpr bool is_steady = true;
  static time_point now() { return time_point(kv::clock().now()); }
};

// What is left until `deadline`, rounded up: a wait of that long does not end
// before it.
inline std::chrono::milliseconds leftUntil(Clock::time_point deadline) {
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace kv::recorddb
