#pragma once
// After the batch passed a stop on to its ports: a port that has not ended
// within the grace time (stopped with SIGSTOP, hung) is ended, first with
// SIGTERM and, should that not do, with SIGKILL, so that the batch always
// ends. A request to end lets the ports finish their images first
// (kFinishGrace). Time comes from the engine's clock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "cli/single/finish_grace.h"

namespace kvcli {

enum class StopStep { Terminate, Kill };

// The requests to end and the hang-ups the console's watcher reports to a
// batch or a station (take() runs on the watcher's thread), and how many of
// each its loop has passed on to the ports so far.
struct EndRequests {
  void take(int signal);
  std::atomic<int> lastSignal{0};  // of the requests to end
  std::atomic<int> terminates{0};
  std::atomic<int> hangUps{0};
};
struct PassedOn {
  int interrupts = 0;
  int terminates = 0;
  int hangUps = 0;
};

class StopDeadline {
 public:
  // A stop takes about a second.
  static constexpr auto kStopGrace = std::chrono::seconds(5);
  static constexpr auto kEndGrace = std::chrono::seconds(2);

  // The counts of the Ctrl-Cs and of the requests to end passed on so far:
  // the grace begins with the stop (the second Ctrl-C or request to end), or
  // kFinishGrace after the first request to end, whichever comes first.
  void update(int interrupts, int terminates);
  // What is due now for the ports still running, each step once.
  std::optional<StopStep> due();

 private:
  std::optional<std::chrono::nanoseconds> m_asked;
  int m_steps = 0;  // taken so far
};

}  // namespace kvcli
