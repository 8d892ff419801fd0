/*
 * Tests the timing of the simulated serial line without sleeping: every time is a computed point
 * passed in, so results are exact to the nanosecond and do not depend on machine load. ByteTimer
 * says when a byte that was read has fully arrived; OutputSchedule holds reply bytes until they
 * are due and hands them out in order. For both, a baud rate of 0 means no pacing.
 */
#include "sim/wire.h"

#include <gtest/gtest.h>

namespace {

using kv::sim::ByteTimer;
using kv::sim::Chunk;
using kv::sim::OutputSchedule;
using kv::sim::TimePoint;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Well away from the clock's epoch, so a time mistaken for a duration would be off by 1000 s.
const TimePoint kStart = TimePoint() + std::chrono::seconds(1000);

// Adding a step rounded down to 86805 ns a thousand times would end 555 ns early; counting from
// the start of the run rounds once.
TEST(ByteTimer, BackToBackBytesKeepExactSpacingFromTheRunStart) {
  ByteTimer wire(115200);
  TimePoint last;
  for (int i = 0; i < 1000; ++i) {
    last = wire.next(kStart);  // all read at once: each waits for the one before
  }
  // 1000 bytes of 10 bits at 115200 baud: 86805555.5 ns, not 1000 rounded steps.
  EXPECT_EQ(last - kStart, nanoseconds(86'805'555));
}

TEST(ByteTimer, ByteAfterAPauseStartsAFreshRun) {
  ByteTimer wire(9600);
  // Ten bits at 9600 baud take 1041666.6 ns. Two bytes end at 2083333 ns, not at twice the rounded
  // step, 2083332.
  EXPECT_EQ(wire.next(kStart) - kStart, nanoseconds(1'041'666));
  // Read while the wire is still busy: it queues behind.
  EXPECT_EQ(wire.next(kStart + microseconds(500)) - kStart, nanoseconds(2'083'333));
  // Read after the wire went idle: a byte time from its own read.
  EXPECT_EQ(wire.next(kStart + milliseconds(10)) - kStart,
            milliseconds(10) + nanoseconds(1'041'666));
}

TEST(ByteTimer, UnpacedBytesArriveWhenRead) {
  ByteTimer wire(0);
  EXPECT_EQ(wire.next(kStart), kStart);
  EXPECT_EQ(wire.next(kStart + milliseconds(3)), kStart + milliseconds(3));
}

// Empties the schedule, returning each write with its offset from kStart. Asking one nanosecond
// early must yield nothing, which proves nextDue() is exact. Bytes due at the same time come out
// as one write.
std::vector<std::pair<nanoseconds, std::string>> drain(OutputSchedule& schedule) {
  std::vector<std::pair<nanoseconds, std::string>> writes;
  while (!schedule.empty()) {
    const TimePoint due = schedule.nextDue();
    EXPECT_TRUE(schedule.takeDue(due - nanoseconds(1)).empty());
    writes.emplace_back(due - kStart, schedule.takeDue(due));
  }
  return writes;
}

TEST(OutputSchedule, ChunkWaitsForItsDelayAfterThePreviousOne) {
  OutputSchedule schedule(0, nanoseconds(0));
  schedule.schedule(kStart, {Chunk{microseconds(0), "Sect Erase\r\n"},
                             Chunk{milliseconds(100), "Sect Write\r\n."}});
  const auto writes = drain(schedule);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], std::make_pair(nanoseconds(0), std::string("Sect Erase\r\n")));
  EXPECT_EQ(writes[1],
            std::make_pair(nanoseconds(milliseconds(100)), std::string("Sect Write\r\n.")));
}

// "c" has no delay of its own and is scheduled at 1 ms, but "b" is still waiting for 100 ms. It
// moves back to that time and leaves in the same write.
TEST(OutputSchedule, LaterReplyNeverOvertakesAnEarlierOne) {
  OutputSchedule schedule(0, nanoseconds(0));
  schedule.schedule(kStart, {Chunk{microseconds(0), "a"}, Chunk{milliseconds(100), "b"}});
  schedule.schedule(kStart + milliseconds(1), {Chunk{microseconds(0), "c"}});
  EXPECT_EQ(schedule.idleAt(), kStart + milliseconds(100));
  const auto writes = drain(schedule);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1], std::make_pair(nanoseconds(milliseconds(100)), std::string("bc")));
}

TEST(OutputSchedule, PacedBytesAreDueOneByteTimeApartAndJoinWhenLate) {
  OutputSchedule schedule(115200, nanoseconds(0));
  schedule.schedule(kStart, {Chunk{microseconds(0), "OK\r\n"}});
  EXPECT_EQ(schedule.nextDue() - kStart, nanoseconds(86'805));
  EXPECT_EQ(schedule.idleAt() - kStart, nanoseconds(347'222));
  // Three byte times are 260416.7 ns and the call comes at 260418 ns, so three bytes are late and
  // join; the fourth stays due at 347222 ns.
  EXPECT_EQ(schedule.takeDue(kStart + nanoseconds(3 * 86'806)), "OK\r");
  EXPECT_EQ(schedule.nextDue() - kStart, nanoseconds(347'222));
}

// The second constructor argument is the gap between single-byte writes. At 10 ms all four bytes
// are overdue, yet each call hands out just one.
TEST(OutputSchedule, SplitModeWritesOneByteAtATimeEvenWhenLate) {
  OutputSchedule schedule(0, milliseconds(1));
  schedule.schedule(kStart, {Chunk{microseconds(0), "OK\r\n"}});
  const TimePoint late = kStart + milliseconds(10);
  std::string bytes;
  for (int write = 0; write < 4; ++write) {
    const std::string one = schedule.takeDue(late);
    EXPECT_EQ(one.size(), 1u);
    bytes += one;
  }
  EXPECT_EQ(bytes, "OK\r\n");
  EXPECT_TRUE(schedule.empty());
  schedule.schedule(kStart + milliseconds(20), {Chunk{microseconds(0), "ab"}});
  const auto writes = drain(schedule);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].first - writes[0].first, milliseconds(1));
}

// Mimics a write that accepted only "a". The rest returns with a retry time of 1 ms and goes ahead
// of "d", whose own due time of 5 ms is unchanged.
TEST(OutputSchedule, BytesPutBackGoFirst) {
  OutputSchedule schedule(0, nanoseconds(0));
  schedule.schedule(kStart, {Chunk{microseconds(0), "abc"}, Chunk{milliseconds(5), "d"}});
  EXPECT_EQ(schedule.takeDue(kStart), "abc");
  schedule.putBack("bc", kStart + milliseconds(1));
  EXPECT_EQ(schedule.takeDue(kStart + milliseconds(1)), "bc");
  EXPECT_EQ(schedule.takeDue(kStart + milliseconds(5)), "d");
}

}  // namespace
