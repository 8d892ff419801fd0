#pragma once
// A serial port that plays a device from a script, in virtual time: bytes
// become available at given times, or in answer to what the uploader writes.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "testkit/virtual_clock.h"

namespace kvtest {

using namespace std::chrono_literals;

class ScriptedPort final : public kv::SerialPort {
 public:
  // Called for every successful write with the bytes written; the device's
  // answer is scheduled through the port passed in.
  using Responder = std::function<void(const std::string& written, ScriptedPort& port)>;

  explicit ScriptedPort(VirtualClock& clock) : m_clock(clock) {}

  // Bytes that arrive `after` the current virtual time, as one chunk.
  void arrive(const std::string& bytes, std::chrono::nanoseconds after = 0ns);
  // Chunks that become available at absolute virtual times.
  void arriveAt(std::chrono::nanoseconds when, const std::string& bytes);
  void setResponder(Responder responder) { m_responder = std::move(responder); }
  // Limits how many bytes one read hands out (to split replies across reads).
  void setMaxReadChunk(size_t bytes) { m_maxRead = bytes; }
  void failWrites(bool fail) { m_failWrites = fail; }
  void disconnect() { m_error = kv::PortError::Disconnected; }
  // The device hangs up `after` from now, seen as a port sees it that learns
  // of it only when it waits or writes: status queries still succeed with
  // nothing waiting and reads return nothing. Each wait then takes 1 ms of
  // virtual time, so that a loop spinning on it ends at its time limit
  // instead of hanging the test.
  void hangUp(std::chrono::nanoseconds after = 0ns) { m_hangUpAt = m_clock.now() + after; }
  // Waits made after the hang-up.
  int waitsAfterHangUp() const { return m_waitsAfterHangUp; }
  void failSettings(bool fail) { m_failSettings = fail; }

  const std::vector<std::string>& writes() const { return m_writes; }
  std::string allWritten() const;
  int statusQueries() const { return m_statusQueries; }
  kv::LineSettings settings() const { return m_settings; }
  bool purged() const { return m_purged; }

  bool getSettings(kv::LineSettings& settings) override;
  bool setSettings(const kv::LineSettings& settings) override;
  bool purge() override;
  bool write(const uint8_t* data, size_t length) override;
  bool queryStatus(kv::PortStatus& status, uint32_t& errors) override;
  size_t read(uint8_t* buffer, size_t capacity) override;
  bool waitReadable(std::chrono::milliseconds timeout) override;
  void close() override { m_open = false; }
  bool isOpen() const override { return m_open; }
  kv::PortError lastError() const override;
  std::string lastErrorText() const override { return kv::portErrorName(lastError()); }

 private:
  void deliverDue();
  bool hungUp() const { return m_clock.now() >= m_hangUpAt; }

  VirtualClock& m_clock;
  std::multimap<int64_t, std::string> m_pending;  // arrival time (ns) -> bytes
  std::deque<uint8_t> m_received;
  std::vector<std::string> m_writes;
  Responder m_responder;
  kv::LineSettings m_settings{9600, 7, kv::kParityEven, kv::kStopBitsTwo};
  size_t m_maxRead = SIZE_MAX;
  bool m_failWrites = false;
  bool m_open = true;
  bool m_purged = false;
  bool m_failSettings = false;
  int m_statusQueries = 0;
  kv::PortError m_error = kv::PortError::None;      // for good, once set
  kv::PortError m_callError = kv::PortError::None;  // of the latest call
  std::chrono::nanoseconds m_hangUpAt = std::chrono::nanoseconds::max();
  int m_waitsAfterHangUp = 0;
};

}  // namespace kvtest
