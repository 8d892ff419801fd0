// The station's look at a port: is it there, and does a device answer the
// attention command? The port is held only for that exchange, so that the
// update that follows opens it as it would on its own.

#include <chrono>
#include <string>

#include "cli/station.h"
#include "engine/protocol.h"
#include "platform/port_selector.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"

namespace kvcli {

namespace {

// A device that answers at all answers "at" within a few milliseconds.
constexpr auto kAnswerWait = std::chrono::milliseconds(500);

bool answersAttention(kv::SerialPort& port) {
  kv::LineSettings settings;
  port.getSettings(settings);
  settings.baudRate = 115200;
  settings.byteSize = 8;
  settings.parity = kv::kParityNone;
  settings.stopBits = kv::kStopBitsOne;
  if (!port.setSettings(settings) && kv::kLineSettingsRequired) {
    return false;
  }
  if (!port.write(reinterpret_cast<const uint8_t*>(protocol::kAttention),
                  sizeof protocol::kAttention - 1)) {
    return false;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kAnswerWait;
  std::string replies;
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    if (!port.waitReadable(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                           std::chrono::milliseconds(1))) {
      if (port.lastError() != kv::PortError::None) {
        return false;
      }
      continue;
    }
    uint8_t buffer[256];
    const size_t count = port.read(buffer, sizeof buffer);
    replies.append(reinterpret_cast<const char*>(buffer), count);
    if (replies.find(protocol::kTokenAttentionOk) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

Probe probeAttention(const std::string& name) {
  std::string device = name;
  if (kv::isPortSelector(name)) {
    const kv::PortSelection selection = kv::selectPort(name, kv::listSerialDevices());
    if (!selection.error.empty()) {
      return Probe::Absent;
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

}  // namespace kvcli
