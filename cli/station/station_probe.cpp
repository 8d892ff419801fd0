// The station's look at a port: is it there, and does a device answer the
// attention command? The port is held only for that exchange, so that the
// update that follows opens it as it would on its own.

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/station/station.h"
#include "engine/device_line.h"
#include "engine/protocol.h"
#include "engine/reply_scanner.h"
#include "platform/clock.h"
#include "platform/port_selector.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"

namespace kvcli {

namespace {

// A device that answers at all answers "at" within a few milliseconds.
constexpr auto kAnswerWait = std::chrono::milliseconds(500);

}  // namespace

bool answersAttention(kv::SerialPort& port) {
  kv::LineSettings settings;
  if (!setDeviceLine(port, settings) ||
      !port.write(reinterpret_cast<const uint8_t*>(protocol::kAttention),
                  sizeof protocol::kAttention - 1)) {
    return false;
  }
  ReplyScanner scanner(ExchangeKind::Attention);
  const auto deadline = kv::clock().now() + kAnswerWait;
  for (auto now = kv::clock().now(); now < deadline; now = kv::clock().now()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (!port.waitReadable(left)) {
      if (port.lastError() != kv::PortError::None) {
        return false;
      }
      continue;
    }
    uint8_t buffer[protocol::kReadChunk];
    scanner.feed(buffer, port.read(buffer, sizeof buffer));
    while (const auto event = scanner.next()) {
      if (*event == ReplyEvent::AttentionOk) {
        return true;
      }
    }
  }
  return false;
}

Probe probeAttention(const std::string& name) {
  std::string device = name;
  if (kv::isPortSelector(name)) {
    const kv::PortSelection selection = kv::selectPort(name, kv::listSerialDevices());
    if (!selection.error.empty()) {
      return selection.noneMatched ? Probe::NoAdapter : Probe::Absent;
    }
    device = selection.device.devicePath;
  }
  kv::PortOpenResult opened = kv::openSerialPort(device);
  if (!opened.port) {
    const bool missing =
        opened.error == kv::PortError::NotFound || opened.error == kv::PortError::InvalidName;
    return missing ? Probe::Absent : Probe::Silent;
  }
  const bool answered = answersAttention(*opened.port);
  opened.port->close();
  return answered ? Probe::Answering : Probe::Silent;
}

Prober::~Prober() {
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

void Prober::start() {
  if (m_thread.joinable()) {
    m_thread.join();
  }
  m_done = false;
  m_thread = std::thread([this] {
    m_result = probeAttention(m_port);
    m_done = true;
    if (m_news) {
      m_news();
    }
  });
}

std::optional<Probe> Prober::take() {
  if (!m_thread.joinable() || !m_done) {
    return std::nullopt;
  }
  m_thread.join();
  return m_result.load();
}

}  // namespace kvcli
