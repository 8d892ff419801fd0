#include "platform/clock.h"

#include <ctime>
#include <thread>

namespace kv {
namespace {

class SystemClock final : public Clock {
 public:
  std::chrono::nanoseconds now() override {
    return std::chrono::steady_clock::now().time_since_epoch();
  }
  void sleepFor(std::chrono::milliseconds duration) override {
    if (duration.count() > 0) {
      std::this_thread::sleep_for(duration);
    }
  }
  void waitFor(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
               std::chrono::milliseconds most) override {
    if (most.count() > 0) {
      changed.wait_for(lock, most);
    }
  }
  int64_t calendarSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
};

SystemClock g_systemClock;
// Not owned: a replacement must stay alive until setClock() puts another in.
Clock* g_current = &g_systemClock;

}  // namespace

Clock& clock() {
  return *g_current;
}

void setClock(Clock* replacement) {
  g_current = replacement ? replacement : &g_systemClock;
}

}  // namespace kv
