#pragma once
// The virtual clock, with the user asking for a stop once it reaches a time:
// the engine sees the request at its next reading of the clock or pause.

#include <chrono>

#include "engine/update_job.h"
#include "testkit/virtual_clock.h"

namespace kvtest {

class StopAtClock final : public kv::Clock {
 public:
  StopAtClock(VirtualClock& clock, std::chrono::milliseconds when) : m_clock(clock), m_when(when) {
    kv::setClock(this);
  }
  ~StopAtClock() override {
    kv::setClock(&m_clock);
    g_job.m_bStopRequested = false;
  }
  StopAtClock(const StopAtClock&) = delete;
  StopAtClock& operator=(const StopAtClock&) = delete;

  std::chrono::nanoseconds now() override { return check(); }
  void sleepFor(std::chrono::milliseconds duration) override {
    m_clock.sleepFor(duration);
    check();
  }
  int64_t calendarSeconds() override { return m_clock.calendarSeconds(); }

 private:
  std::chrono::nanoseconds check() {
    const auto now = m_clock.now();
    if (now >= m_when) {
      g_job.m_bStopRequested = true;
    }
    return now;
  }

  VirtualClock& m_clock;
  std::chrono::milliseconds m_when;
};

}  // namespace kvtest
