#include "tests/app/scripted_device.h"

#include <memory>

#include "engine/update_job.h"

namespace kvtest {
namespace {

// The device checks the whole image before it answers. Longer than the pause
// after a short line (the closing S9 record): a verdict read together with the
// last '.' would be taken for that line's reply.
constexpr auto kVerdictDelay = std::chrono::milliseconds(700);

}  // namespace

ScriptedDevice::ScriptedDevice(VirtualClock& clock, DeviceScript script)
    : m_clock(clock), m_script(script) {
  SetPortOpener([this](const std::string& name) {
    m_names.push_back(name);
    m_linesSeen = 0;  // each update talks to the device afresh
    kv::PortOpenResult result;
    result.devicePath = "scripted:" + name;
    if (!m_script.portOpens) {
      result.error = m_script.openError;
      result.message = kv::portErrorName(m_script.openError);
      return result;
    }
    auto port = std::make_unique<ScriptedPort>(m_clock);
    port->setResponder(
        [this](const std::string& written, ScriptedPort& self) { answer(written, self); });
    m_port = port.get();
    result.port = std::move(port);
    return result;
  });
}

ScriptedDevice::~ScriptedDevice() {
  release();
  SetPortOpener({});
}

void ScriptedDevice::release() {
  {
    std::lock_guard lock(m_mutex);
    m_releasedFlag = true;
  }
  m_released.notify_all();
}

void ScriptedDevice::hold() {
  std::unique_lock lock(m_mutex);
  m_holding = true;
  // Bounded, so that a window that blocks on the device fails its test
  // instead of hanging it.
  m_released.wait_for(lock, std::chrono::seconds(10), [this] { return m_releasedFlag; });
  m_holding = false;
}

void ScriptedDevice::answer(const std::string& written, ScriptedPort& port) {
  const std::string verdict =
      m_script.verdict == Verdict::Success ? "\r\nDOWNLOAD SUCCESS\r\n" : "\r\nDOWNLOAD ERROR\r\n";
  if (written == "at\r") {
    if (m_script.holdAtAttention) {
      hold();
    }
    if (m_script.hangsUpOnAttention) {
      port.hangUp();
    } else if (m_script.answersAttention) {
      port.arrive("OK\r\n");
    }
  } else if (written == "!!download2cf\r") {
    port.arrive("OK\r\n");
    if (m_script.imageLines == 0) {
      port.arrive(verdict, kVerdictDelay);  // nothing to wait for
    }
  } else if (written == "!!reset\r") {
    port.arrive("OK\r\n");
  } else if (!written.empty() && written.back() == '\r') {
    const int line = ++m_linesSeen;
    if (line == m_script.holdAtLine) {
      hold();
    }
    if (line == m_script.hangUpAtLine) {
      port.hangUp();
      return;
    }
    if (m_script.silentFromLine > 0 && line >= m_script.silentFromLine) {
      return;
    }
    if (line == m_script.errorAtLine) {
      port.arrive("\r\nERROR\r\n");
      return;
    }
    port.arrive(".");
    if (line == m_script.imageLines) {
      port.arrive(verdict, kVerdictDelay);
    }
  }
}

}  // namespace kvtest
