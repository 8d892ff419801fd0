#pragma once
// One poll of the port: read at most one chunk of the bytes waiting into a
// zeroed buffer. Shared by the exchanges and the wait for the device's verdict.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/protocol.h"
#include "engine/update_job.h"
#include "platform/clock.h"

struct ReceiveChunk {
  std::array<uint8_t, protocol::kReadChunk + 1> bytes{};  // always zero-terminated
  size_t count = 0;
};

// Returns the number of bytes read (0 when none were waiting). The port never
// blocks in a read, so no status query goes first: on these machines a system
// call costs tens of microseconds, and the query was one more per poll. The
// rest stays queued for the next poll, and what the read reports is what we
// scan: a short read must not turn into zero bytes from the device.
inline size_t pollPort(UpdateJob& job, ReceiveChunk& chunk) {
  chunk.bytes.fill(0);
  chunk.count = 0;
  if (!job.m_hComm) {
    return 0;
  }
  chunk.count = job.m_hComm->read(chunk.bytes.data(), protocol::kReadChunk);
  // What this poll found waiting, as far as one chunk tells.
  job.m_comStat.cbInQue = static_cast<uint32_t>(chunk.count);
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
