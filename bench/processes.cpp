/*
 * Starts the simulated device with its output kept in files, and runs low-priority busy loops for
 * as long as their owner lives.
 */
#include "bench/processes.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdint>

namespace kvbench {

bool startDevice(KvsimChild& device, const std::string& kvsim, const std::vector<std::string>& args,
                 const std::string& dir, const std::string& tag, std::string& error) {
  ChildSetup setup{{kvsim}, {}, {}, dir + "/kvsim-" + tag + ".out", dir + "/kvsim-" + tag + ".err"};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  if (!device.start(setup)) {
    error = "cannot start " + kvsim;
    return false;
  }
  // A started process without a slave path is a failure too; its stderr then gives the reason.
  if (device.slavePath().empty()) {
    error = "kvsim did not start: " + readFile(setup.stderrPath);
    return false;
  }
  return true;
}

IdleSpinners::IdleSpinners(int count) {
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // SCHED_IDLE accepts only priority 0, hence the zeroed parameter.
      sched_param param{};
      ::sched_setscheduler(0, SCHED_IDLE, &param);
      // volatile keeps the compiler from removing the loop. The child never leaves it, so it never
      // runs the parent's code.
      volatile uint64_t spins = 0;
      for (;;) {
        spins = spins + 1;
      }
    }
    if (pid > 0) {
      m_pids.push_back(pid);
    }
  }
}

IdleSpinners::~IdleSpinners() {
  // The children end only by a signal; waiting for each one afterwards leaves no zombies.
  for (pid_t pid : m_pids) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

}  // namespace kvbench
