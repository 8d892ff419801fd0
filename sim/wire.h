#pragma once
// Timing of a serial wire at a given baud rate, 10 bits a byte (start, 8 data,
// stop). Times are absolute and derived from the start of each unbroken run of
// bytes, so rounding and late wake-ups never add up over a long transfer.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/device.h"

namespace kv::sim {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

// Spacing of bytes sent back to back on one wire.
class ByteTimer {
 public:
  explicit ByteTimer(uint32_t baud) : m_baud(baud) {}
  bool paced() const { return m_baud != 0; }
  // When a byte that could start at `earliest` has fully arrived: it waits for
  // the bytes before it. Unpaced: `earliest` itself.
  TimePoint next(TimePoint earliest);
  // When the last byte handed to next() is complete.
  TimePoint free() const { return m_free; }

 private:
  uint32_t m_baud;
  TimePoint m_runStart{};
  int64_t m_runBytes = 0;
  TimePoint m_free{};
};

// The device's output waiting for its moment: what to write and when.
class OutputSchedule {
 public:
  // `splitGap` > 0: every byte is a write of its own, this far after the last.
  OutputSchedule(uint32_t baud, std::chrono::nanoseconds splitGap)
      : m_wire(baud), m_splitGap(splitGap) {}

  // Places the chunks of a reply to a line that arrived at `at`.
  void schedule(TimePoint at, const std::vector<Chunk>& chunks);
  bool empty() const { return m_pending.empty(); }
  TimePoint nextDue() const { return m_pending.front().due; }
  // When everything scheduled so far has gone out.
  TimePoint idleAt() const { return m_wire.free(); }
  // The next write if it is due by `now`: bytes due together are joined,
  // except in split mode. Empty when nothing is due.
  std::string takeDue(TimePoint now);
  // Bytes of a write the port did not take yet; they go first, at once.
  void putBack(std::string bytes, TimePoint now);

 private:
  struct Pending {
    TimePoint due;
    std::string bytes;
  };

  ByteTimer m_wire;
  std::chrono::nanoseconds m_splitGap;
  std::deque<Pending> m_pending;
};

}  // namespace kv::sim
