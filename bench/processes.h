#pragma once
// Child processes for the benchmark: the programs it measures and the
// simulated device (the test kit's), and the spinners that keep the
// processors awake.

#include <sys/types.h>

#include <string>
#include <vector>

#include "testkit/child_process.h"
#include "testkit/kvsim_child.h"

namespace kvbench {

using kvtest::ChildExit;
using kvtest::ChildProcess;
using kvtest::ChildSetup;
using kvtest::KvsimChild;
using kvtest::readFile;

// kvsim with `args`, its output in `dir` named by `tag`; false with the reason.
bool startDevice(KvsimChild& device, const std::string& kvsim, const std::vector<std::string>& args,
                 const std::string& dir, const std::string& tag, std::string& error);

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

}  // namespace kvbench
