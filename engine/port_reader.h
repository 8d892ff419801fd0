#pragma once
// One poll of the port: read at most one chunk of the bytes waiting into a
// zeroed buffer. Shared by the exchanges and the wait for the device's verdict.
#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol.h"
#include "update_job.h"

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

inline bool portGone(const UpdateJob& job) {
  return !job.m_hComm || job.m_hComm->lastError() == kv::PortError::Disconnected;
}
