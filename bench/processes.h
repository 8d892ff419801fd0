#pragma once
// Child processes for the benchmark: spawned with their output in files and
// waited for with their resource usage, and the simulated device on its
// pseudo-terminal.

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvbench {

struct Spawn {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // KEY=VALUE put over ours
  std::string stdoutPath;         // empty: /dev/null
  std::string stderrPath;         // empty: /dev/null
};

struct Ended {
  int status = -1;  // exit status, 128 + signal when killed
  int64_t endNs = 0;
  rusage usage{};
  double cpuSeconds() const;
  long maxRssKiB() const { return usage.ru_maxrss; }
};

class Child {
 public:
  Child() = default;
  ~Child();  // a child still running is killed
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool start(const Spawn& spawn);
  bool running() const { return m_pid > 0; }
  void signal(int number);
  // Blocks until the child ends.
  Ended wait();
  int64_t startNs() const { return m_startNs; }

 private:
  pid_t m_pid = -1;
  int64_t m_startNs = 0;
};

// kvsim on a pseudo-terminal of its own; stopped (SIGTERM) when destroyed.
class Device {
 public:
  // `args` are kvsim's options; `tag` names its files in `dir`.
  bool start(const std::string& kvsim, const std::vector<std::string>& args, const std::string& dir,
             const std::string& tag, std::string& error);
  const std::string& port() const { return m_port; }
  void stop();
  ~Device() { stop(); }

 private:
  Child m_child;
  std::string m_port;
};

// One busy loop per processor at the idle scheduling class: it runs only when
// nothing else wants the processor, so it keeps the processors out of their
// idle state without taking time from anyone. Stopped when destroyed.
class IdleSpinners {
 public:
  explicit IdleSpinners(int count);
  ~IdleSpinners();
  IdleSpinners(const IdleSpinners&) = delete;
  IdleSpinners& operator=(const IdleSpinners&) = delete;

 private:
  std::vector<pid_t> m_pids;
};

std::string readFile(const std::string& path);

}  // namespace kvbench
