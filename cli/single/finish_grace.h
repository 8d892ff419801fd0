#pragma once
// How long a request to end lets an update under way go on. Time comes from
// the engine's clock.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kvcli {

// A request to end (SIGTERM, as a service manager sends it) lets a board in
// the middle of its image finish first, for this long at most; the update
// then stops after its current exchange, and the board needs a new update.
// Below the 90 s a service manager waits before SIGKILL by default.
inline constexpr std::chrono::seconds kFinishGrace{60};

// One update's grace after the first request to end. asked() may come from
// any thread; over() is true once, when the grace has run out.
class FinishGrace {
 public:
  void asked();
  bool over();

 private:
  std::atomic<int64_t> m_askedNs{-1};
  bool m_over = false;
};

}  // namespace kvcli
