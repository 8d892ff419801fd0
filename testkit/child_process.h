#pragma once
// Programs of ours run as child processes by the tests and the benchmark: their
// output in files (or stderr on a pseudo-terminal), their exit status decoded
// once, and what they used of the machine.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "testkit/test_files.h"

namespace kvtest {

using std::chrono::milliseconds;
using ChildClock = std::chrono::steady_clock;

struct ChildSetup {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // KEY=VALUE added to (or replacing) ours
  std::string cwd;                // empty: ours
  std::string stdoutPath;         // empty: /dev/null
  std::string stderrPath;         // empty: /dev/null, unless stderrFd is set
  int stderrFd = -1;              // e.g. a pseudo-terminal's slave
  // A group of its own keeps a Ctrl-C meant for the child (the updater under
  // test) away from us; in ours, a Ctrl-C at us ends the child too.
  bool ownGroup = false;
  int stdoutFd = -1;  // e.g. a pipe's end; stdoutPath is not used then
};

struct ChildExit {
  int status = -1;  // exit status, 128 + the signal when killed; -1: not ended
  ChildClock::time_point ended;
  rusage usage{};
  double cpuSeconds() const;
  long maxRssKiB() const { return usage.ru_maxrss; }
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // a child still running is killed
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool start(const ChildSetup& setup);
  bool running() const { return m_pid > 0; }
  // True once the child has ended, before it is waited for.
  bool ended() const;
  void signal(int number);
  // The exit status; -1 when it did not end within `limit`, in which case it
  // is killed.
  int wait(milliseconds limit);
  // Blocks until the child ends.
  ChildExit wait();
  ChildClock::time_point started() const { return m_started; }
  // -1 once it has been waited for.
  pid_t pid() const { return m_pid; }
  // The processes the child has started and not yet reaped.
  std::vector<pid_t> children() const;

 private:
  bool reap(int flags);

  pid_t m_pid = -1;
  ChildClock::time_point m_started;
  ChildExit m_exit;
};

// A pseudo-terminal pair for a child's stderr; we read what it draws.
class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int slave() const { return m_slave; }
  // Sets the size the child reads back from its end, as a window resize does.
  void resize(int columns, int rows = 24);
  // Reads what has come until `text` appears or `limit` passes; all of it.
  const std::string& readUntil(const std::string& text, milliseconds limit);
  const std::string& received() const { return m_received; }
  // Closes our copy of the slave, so that reads end once the child has gone.
  void closeSlave();
  // Closes both ends, as a closed terminal window does: the session whose
  // controlling terminal it is gets SIGHUP, writes to it fail from then on.
  void hangUp();

 private:
  int m_master = -1;
  int m_slave = -1;
  std::string m_received;
};

// The exit status of a program run to its end (no shell).
int runProgram(const std::vector<std::string>& argv);

}  // namespace kvtest
