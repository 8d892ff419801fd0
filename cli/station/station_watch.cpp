#include "cli/station/station_watch.h"

#include <chrono>
#include <cstdint>

#include "platform/clock.h"
#include "platform/device_identity.h"
#include "platform/port_selector.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"

namespace kvcli {

namespace {

// How long a wait for the port's hang-up lasts before the watch looks at
// its stop: the station never waits longer for a watch to end, beside a
// question to the board.
constexpr auto kWatchSlice = std::chrono::milliseconds(100);
// A port held by another program is tried again this often.
constexpr auto kReopenPeriod = std::chrono::milliseconds(200);

// The device a port name or selector leads to now; empty when it leads nowhere.
std::string deviceOf(const std::string& name) {
  if (!kv::isPortSelector(name)) {
    return name;
  }
  const kv::PortSelection selection = kv::selectPort(name, kv::listSerialDevices());
  return selection.error.empty() ? selection.device.devicePath : std::string();
}

bool gone(kv::PortError error) {
  return error == kv::PortError::NotFound || error == kv::PortError::InvalidName ||
         error == kv::PortError::Disconnected;
}

}  // namespace

std::string portPlace(const std::string& port) {
  const std::string device = deviceOf(port);
  const std::string path = device.empty() ? std::string() : kv::resolvePortName(device);
  if (path.empty()) {
    return {};
  }
  return kv::deviceIdentity(path) + "|" + kv::readSerialDevice(path).serial + "|" +
         kv::deviceInstance(path);
}

BoardWatch::~BoardWatch() {
  m_stop = true;
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

void BoardWatch::start(std::string place) {
  m_stop = true;
  if (m_thread.joinable()) {
    m_thread.join();
  }
  m_place = std::move(place);
  m_stop = false;
  m_done = false;
  m_left = false;
  m_held = false;
  m_answer = -1;
  m_thread = std::thread([this] {
    run();
    m_done = true;
    tell();
  });
}

void BoardWatch::tell() const {
  if (m_news) {
    m_news();
  }
}

void BoardWatch::stop() {
  m_stop = true;
}

std::optional<Probe> BoardWatch::takeAnswer() {
  const int answer = m_answer.exchange(-1);
  return answer < 0 ? std::nullopt : std::optional<Probe>(static_cast<Probe>(answer));
}

void BoardWatch::run() {
  kv::PortOpenResult opened;
  while (!m_stop) {
    const std::string device = deviceOf(m_port);
    opened = device.empty() ? kv::PortOpenResult{nullptr, kv::PortError::NotFound, {}, {}}
                            : kv::openSerialPort(device);
    if (opened.port || gone(opened.error)) {
      break;
    }
    kv::clock().sleepFor(kReopenPeriod);  // held by another program: nothing to see yet
  }
  if (!opened.port) {
    m_left = !m_stop && gone(opened.error);
    return;
  }
  if (portPlace(m_port) != m_place) {
    m_left = true;  // the board went before the watch began, and another came
    opened.port->close();
    return;
  }
  m_held = true;
  kv::SerialPort& port = *opened.port;
  auto nextQuestion = kv::clock().now() + kProbePeriod;
  while (!m_stop) {
    if (port.waitReadable(kWatchSlice)) {
      uint8_t buffer[256];
      port.read(buffer, sizeof buffer);  // what a restarting board says is no answer
    }
    // A wait or a read that failed: hung up, or gone with its adapter.
    if (port.lastError() != kv::PortError::None) {
      m_left = true;
      break;
    }
    if (kv::clock().now() < nextQuestion) {
      continue;
    }
    const bool answered = answersAttention(port);
    if (!answered && port.lastError() != kv::PortError::None) {
      m_left = true;
      break;
    }
    m_answer = static_cast<int>(answered ? Probe::Answering : Probe::Silent);
    tell();
    nextQuestion = kv::clock().now() + kProbePeriod;
  }
  port.close();
}

}  // namespace kvcli
