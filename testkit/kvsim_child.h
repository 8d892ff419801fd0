#pragma once
// kvsim, the simulated device, as a child process: up once it has printed the
// path of its pseudo-terminal, stopped as a user stops it (SIGTERM).

#include <string>

#include "testkit/child_process.h"

namespace kvtest {

class KvsimChild {
 public:
  KvsimChild() = default;
  ~KvsimChild();  // terminate()
  KvsimChild(const KvsimChild&) = delete;
  KvsimChild& operator=(const KvsimChild&) = delete;

  // Starts kvsim as `setup` says (argv[0] is its path; its stdout must go to
  // a file) and waits up to `limit` for the path it prints. False only when
  // it did not start at all; slavePath() stays empty when it ended first or
  // printed nothing in time.
  bool start(const ChildSetup& setup, milliseconds limit = milliseconds(5000));
  const std::string& slavePath() const { return m_slavePath; }
  ChildProcess& process() { return m_child; }

  // SIGTERM, then the exit status; -1 when it did not end within 5 s (it is
  // killed then).
  int terminate();
  // Waits for kvsim to end by itself: the exit status, -1 on time-out.
  int waitExit(milliseconds limit) { return m_child.wait(limit); }

 private:
  ChildProcess m_child;
  std::string m_slavePath;
};

}  // namespace kvtest
