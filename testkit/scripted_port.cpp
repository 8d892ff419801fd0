/*
 * Plays a device on a serial line in virtual time. Scheduled chunks wait in m_pending by arrival
 * time, deliverDue() moves those that are due to m_received, and read() hands them out. Within
 * this class only waitReadable() advances the clock, to the next chunk, the hang-up or the
 * deadline. m_error outlasts the calls, while m_callError is reset by writes, queries, reads and
 * waits.
 */
#include "testkit/scripted_port.h"

#include <algorithm>

namespace kvtest {

void ScriptedPort::arrive(const std::string& bytes, std::chrono::nanoseconds after) {
  arriveAt(m_clock.now() + after, bytes);
}

void ScriptedPort::arriveAt(std::chrono::nanoseconds when, const std::string& bytes) {
  // Chunks with equal times keep the order they were added in, so an acknowledgement stays ahead
  // of a verdict due at the same moment.
  m_pending.emplace(when.count(), bytes);
}

std::string ScriptedPort::allWritten() const {
  std::string all;
  for (const auto& w : m_writes) {
    all += w;
  }
  return all;
}

bool ScriptedPort::getSettings(kv::LineSettings& settings) {
  settings = m_settings;
  return true;
}

bool ScriptedPort::setSettings(const kv::LineSettings& settings) {
  if (m_failSettings) {
    m_callError = kv::PortError::Io;
    return false;
  }
  m_settings = settings;
  return true;
}

kv::PortError ScriptedPort::lastError() const {
  return m_error != kv::PortError::None ? m_error : m_callError;
}

bool ScriptedPort::purge() {
  m_purged = true;
  return true;
}

bool ScriptedPort::write(const uint8_t* data, size_t length) {
  m_callError = hungUp() ? kv::PortError::Disconnected : kv::PortError::None;
  if (m_failWrites || lastError() != kv::PortError::None) {
    return false;
  }
  m_writes.emplace_back(reinterpret_cast<const char*>(data), length);
  // The write is recorded before the responder runs, and the answer is only scheduled, to be
  // picked up by a later query, read or wait.
  if (m_responder) {
    m_responder(m_writes.back(), *this);
  }
  return true;
}

void ScriptedPort::deliverDue() {
  const int64_t now = m_clock.now().count();
  while (!m_pending.empty() && m_pending.begin()->first <= now) {
    const std::string& bytes = m_pending.begin()->second;
    m_received.insert(m_received.end(), bytes.begin(), bytes.end());
    // Erased last, since `bytes` refers into this entry.
    m_pending.erase(m_pending.begin());
  }
}

bool ScriptedPort::queryStatus(kv::PortStatus& status, uint32_t& errors) {
  ++m_statusQueries;
  m_callError = kv::PortError::None;
  deliverDue();
  status.cbInQue = hungUp() ? 0 : static_cast<uint32_t>(m_received.size());
  errors = 0;
  return m_error == kv::PortError::None;
}

size_t ScriptedPort::read(uint8_t* buffer, size_t capacity) {
  m_callError = kv::PortError::None;
  deliverDue();
  // With room for 64, 10 bytes received and a chunk limit of 4, this hands out 4 and keeps 6.
  const size_t n = hungUp() ? 0 : std::min({capacity, m_received.size(), m_maxRead});
  std::copy_n(m_received.begin(), n, buffer);
  m_received.erase(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

bool ScriptedPort::waitReadable(std::chrono::milliseconds timeout) {
  m_callError = kv::PortError::None;
  deliverDue();
  if (!hungUp() && !m_received.empty()) {
    return true;
  }
  if (m_error != kv::PortError::None) {
    return false;
  }
  const auto deadline = m_clock.now() + std::chrono::nanoseconds(timeout);
  if (!m_pending.empty()) {
    const std::chrono::nanoseconds next(m_pending.begin()->first);
    // A chunk due at the very moment of the hang-up is no longer delivered. For one due at 30 ms,
    // a 100 ms wait begun at 0 ends at 30.
    if (next <= deadline && next < m_hangUpAt) {
      m_clock.advanceTo(next);
      deliverDue();
      return true;
    }
  }
  // Without a planned hang-up m_hangUpAt is the largest time there is, so the wait runs to its
  // deadline.
  if (m_hangUpAt <= deadline) {
    m_clock.advanceTo(m_hangUpAt);
    m_clock.advance(1ms);
    ++m_waitsAfterHangUp;
    m_callError = kv::PortError::Disconnected;
    return false;
  }
  m_clock.advanceTo(deadline);
  return false;
}

}  // namespace kvtest
