/*
 * Turns replies into timed writes. schedule() asks the wire timer when each byte is complete and
 * queues it, takeDue() hands out what is due, and putBack() returns an unsent rest to the front.
 */
#include "sim/wire.h"

#include <algorithm>

namespace kv::sim {

TimePoint ByteTimer::next(TimePoint earliest) {
  if (!paced()) {
    m_free = std::max(earliest, m_free);
    return m_free;
  }
  if (earliest > m_free || m_runBytes == 0) {
    m_runStart = std::max(earliest, m_free);
    m_runBytes = 0;
  }
  ++m_runBytes;
  // Multiplied before dividing: at 115200 baud the third byte ends 260416 ns into the run, not 3 *
  // 86805 = 260415.
  const int64_t nanos = m_runBytes * 10'000'000'000LL / m_baud;
  m_free = m_runStart + std::chrono::nanoseconds(nanos);
  return m_free;
}

void OutputSchedule::schedule(TimePoint at, const std::vector<Chunk>& chunks) {
  const bool split = m_splitGap.count() > 0;
  TimePoint previous = at;
  for (const Chunk& chunk : chunks) {
    TimePoint earliest = previous + chunk.delay;
    for (char byte : chunk.bytes) {
      const TimePoint due = m_wire.next(earliest);
      if (!split && !m_pending.empty() && m_pending.back().due == due) {
        m_pending.back().bytes.push_back(byte);
      } else {
        m_pending.push_back(Pending{due, std::string(1, byte)});
      }
      // With a 1 ms gap and no pacing, three bytes fall due at `at`, 1 ms and 2 ms later.
      earliest = split ? due + m_splitGap : due;
      previous = due;
    }
  }
}

std::string OutputSchedule::takeDue(TimePoint now) {
  std::string bytes;
  const bool split = m_splitGap.count() > 0;
  while (!m_pending.empty() && m_pending.front().due <= now) {
    bytes += m_pending.front().bytes;
    m_pending.pop_front();
    if (split) {
      break;
    }
  }
  return bytes;
}

void OutputSchedule::putBack(std::string bytes, TimePoint now) {
  m_pending.push_front(Pending{now, std::move(bytes)});
}

}  // namespace kv::sim
