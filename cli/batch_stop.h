#pragma once
// After the batch passed a stop on to its ports: a port that has not ended
// within the grace time (stopped with SIGSTOP, hung) is ended, first with
// SIGTERM and, should that not do, with SIGKILL, so that the batch always
// ends. Time comes from the engine's clock.

#include <chrono>
#include <optional>

namespace kvcli {

enum class StopStep { Terminate, Kill };

class StopDeadline {
 public:
  // A stop takes about a second.
  static constexpr auto kStopGrace = std::chrono::seconds(5);
  static constexpr auto kEndGrace = std::chrono::seconds(2);

  // The counts of the Ctrl-Cs and the signal passed on so far: the grace
  // begins with the stop (the second Ctrl-C, or SIGTERM/SIGHUP).
  void update(int interrupts, int terminate);
  // What is due now for the ports still running, each step once.
  std::optional<StopStep> due();

 private:
  std::optional<std::chrono::nanoseconds> m_asked;
  int m_steps = 0;  // taken so far
};

}  // namespace kvcli
