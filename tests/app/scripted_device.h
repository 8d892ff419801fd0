#pragma once
// A Stellan-KQ played by a ScriptedPort: it answers "at\r" and
// "!!download2cf\r", acknowledges every image line with '.', gives its verdict
// after the last line and accepts the reset. Handed to the engine through
// SetPortOpener, so the windows run whole updates in virtual time.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "testkit/scripted_port.h"
#include "testkit/virtual_clock.h"

namespace kvtest {

enum class Verdict { Success, DownloadError };

struct DeviceScript {
  int imageLines = 0;
  bool answersAttention = true;
  Verdict verdict = Verdict::Success;
  int holdAtLine = 0;  // stop in the write of this image line until release(); 0: never
  bool portOpens = true;
  bool holdAtAttention = false;                       // stop in the write of "at\r" until release()
  kv::PortError openError = kv::PortError::NotFound;  // why the port does not open
  bool hangsUpOnAttention = false;                    // the device goes away when "at\r" is sent
  int hangUpAtLine = 0;                               // ... or when this image line is; 0: never
  int silentFromLine = 0;  // no answer to this image line or any after it; 0: never
  int errorAtLine = 0;     // "ERROR" in place of this image line's '.'; 0: never
};

// A device that never answers "at\r" and holds its write until release().
inline DeviceScript silentAtAttention(int imageLines) {
  DeviceScript script;
  script.imageLines = imageLines;
  script.answersAttention = false;
  script.holdAtAttention = true;
  return script;
}

class ScriptedDevice {
 public:
  ScriptedDevice(VirtualClock& clock, DeviceScript script);
  ~ScriptedDevice();  // puts the system's port opener back
  ScriptedDevice(const ScriptedDevice&) = delete;
  ScriptedDevice& operator=(const ScriptedDevice&) = delete;

  // True while the worker waits in the held line.
  bool holding() const { return m_holding.load(); }
  void release();

  // Names the engine asked to open, in order.
  const std::vector<std::string>& openedNames() const { return m_names; }
  // The port of the last successful open; null before. Read it only while no
  // worker runs.
  ScriptedPort* port() const { return m_port; }

 private:
  void answer(const std::string& written, ScriptedPort& port);
  void hold();

  VirtualClock& m_clock;
  DeviceScript m_script;
  std::vector<std::string> m_names;
  ScriptedPort* m_port = nullptr;
  int m_linesSeen = 0;
  std::atomic<bool> m_holding{false};
  std::mutex m_mutex;
  std::condition_variable m_released;
  bool m_releasedFlag = false;
};

}  // namespace kvtest
