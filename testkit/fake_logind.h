#pragma once
// A private D-Bus daemon with a stand-in for logind on it: it answers Inhibit
// as logind does (a file descriptor that is the lock) and keeps what it was
// asked, so that a test can see the request and whether the lock is still
// held. Needs dbus-daemon and libsystemd.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "testkit/child_process.h"

struct sd_bus;

namespace kvtest {

struct Inhibition {
  std::string what, who, why, mode;
  int lockEnd = -1;  // a pipe's read end; its write end went to the caller
};

class FakeLogind {
 public:
  // Starts the daemon (`daemonPath`) on a socket in `folder` and the stand-in on it.
  FakeLogind(const std::string& daemonPath, const std::string& folder);
  ~FakeLogind();
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  bool ready() const { return m_ready; }
  // For DBUS_SYSTEM_BUS_ADDRESS.
  const std::string& address() const { return m_address; }
  std::optional<Inhibition> seen();
  // True once every copy of the lock given out is closed, within `waitMs`.
  bool lockReleased(int waitMs);

  // Kept by the stand-in's handler of Inhibit, on its own thread.
  void record(Inhibition inhibition);

 private:
  void serve();

  std::string m_address;
  ChildProcess m_daemon;
  sd_bus* m_bus = nullptr;
  bool m_ready = false;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::optional<Inhibition> m_seen;
  std::thread m_thread;
};

}  // namespace kvtest
