#pragma once
// One poll of the port: query the status and, when bytes wait, read at most one
// chunk of them into a zeroed buffer. Shared by the exchanges and the wait for
// the device's verdict.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "clock.h"
#include "protocol.h"
#include "update_job.h"

struct ReceiveChunk {
  std::array<uint8_t, protocol::kReadChunk + 1> bytes{};  // always zero-terminated
  size_t count = 0;
};

// Returns the number of bytes read (0 when none were waiting).
inline size_t pollPort(UpdateJob& job, ReceiveChunk& chunk) {
  chunk.bytes.fill(0);
  chunk.count = 0;
  if (!job.m_hComm) {
    return 0;
  }
  // A failed query leaves no count to go by: the last one may be stale.
  if (!job.m_hComm->queryStatus(job.m_comStat, job.m_dwCommErrors)) {
    job.m_comStat.cbInQue = 0;
  }
  if (job.m_comStat.cbInQue == 0) {
    return 0;
  }
  size_t wanted = job.m_comStat.cbInQue;
  if (wanted > protocol::kReadChunk) {
    wanted = protocol::kReadChunk;
  }
  // The rest stays queued for the next poll. What the read reports is what we
  // scan: a short read must not turn into zero bytes from the device.
  chunk.count = job.m_hComm->read(chunk.bytes.data(), wanted);
  return chunk.count;
}

// What the latest call on the port found.
inline bool portGone(const UpdateJob& job) {
  return !job.m_hComm || job.m_hComm->lastError() == kv::PortError::Disconnected;
}

// For the waits that sleep between polls: a status query need not notice a
// hang-up (it may simply report nothing waiting), so a zero wait asks the
// port itself. Without it such a wait runs to its limit
// on a dead port: a minute for "at\r", 200 s in an erase.
inline bool portGoneNow(UpdateJob& job) {
  if (portGone(job)) {
    return true;
  }
  job.m_hComm->waitReadable(std::chrono::milliseconds(0));
  return portGone(job);
}

inline bool stopRequested(const UpdateJob& job) {
  return job.m_bStopRequested.load();
}

// A pause of the protocol, cut short when the user asks for a stop.
inline void pauseUnlessStopped(const UpdateJob& job, std::chrono::milliseconds duration) {
  while (duration > std::chrono::milliseconds::zero() && !stopRequested(job)) {
    const auto slice = std::min(duration, protocol::kStopCheckPeriod);
    kv::clock().sleepFor(slice);
    duration -= slice;
  }
}

// Received bytes as they came, zero bytes included, for the log.
inline std::string_view receivedBytes(const ReceiveChunk& chunk) {
  return {reinterpret_cast<const char*>(chunk.bytes.data()), chunk.count};
}
