#pragma once
// A program of ours run as a child process, with its output in files (or its
// stderr on a pseudo-terminal), for the end-to-end tests.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kve2e {

using std::chrono::milliseconds;

struct ChildSetup {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // KEY=VALUE added to (or replacing) ours
  std::string cwd;                // empty: ours
  std::string stdoutPath;         // empty: /dev/null
  std::string stderrPath;         // empty: /dev/null, unless stderrFd is set
  int stderrFd = -1;              // e.g. a pseudo-terminal's slave
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // a child still running is killed
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool start(const ChildSetup& setup);
  bool running() const { return m_pid > 0; }
  void signal(int number);
  // The exit status (128 + the signal for a killed child); -1 when it did not
  // end within `limit`, in which case it is killed.
  int wait(milliseconds limit);

 private:
  pid_t m_pid = -1;
};

// A pseudo-terminal pair for a child's stderr; we read what it draws.
class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int slave() const { return m_slave; }
  // Reads what has come until `text` appears or `limit` passes; all of it.
  const std::string& readUntil(const std::string& text, milliseconds limit);
  const std::string& received() const { return m_received; }
  // Closes our copy of the slave, so that reads end once the child has gone.
  void closeSlave();

 private:
  int m_master = -1;
  int m_slave = -1;
  std::string m_received;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// The exit status of a program run to its end (no shell).
int runProgram(const std::vector<std::string>& argv);

}  // namespace kve2e
