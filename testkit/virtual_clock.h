#pragma once
// A clock whose time moves only when someone sleeps or waits, so that waits of
// minutes run in microseconds and tests can assert exactly how long they took.

#include <atomic>
#include <chrono>

#include "platform/clock.h"

namespace kvtest {

class VirtualClock final : public kv::Clock {
 public:
  std::chrono::nanoseconds now() override { return std::chrono::nanoseconds(m_now.load()); }
  void sleepFor(std::chrono::milliseconds duration) override {
    if (duration.count() > 0) {
      advance(duration);
    }
  }
  int64_t calendarSeconds() override { return m_calendarStart + m_now.load() / 1'000'000'000; }

  void advance(std::chrono::nanoseconds step) { m_now.fetch_add(step.count()); }
  void advanceTo(std::chrono::nanoseconds when) {
    int64_t current = m_now.load();
    while (when.count() > current && !m_now.compare_exchange_weak(current, when.count())) {
    }
  }
  std::chrono::milliseconds elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::nanoseconds(m_now.load()));
  }
  void setCalendarStart(int64_t seconds) { m_calendarStart = seconds; }

 private:
  std::atomic<int64_t> m_now{0};
  int64_t m_calendarStart = 1'700'000'000;
};

// Installs a virtual clock for the lifetime of a test scope.
class ScopedVirtualClock {
 public:
  ScopedVirtualClock() { kv::setClock(&m_clock); }
  ~ScopedVirtualClock() { kv::setClock(nullptr); }
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
  VirtualClock& operator*() { return m_clock; }
  VirtualClock* operator->() { return &m_clock; }

 private:
  VirtualClock m_clock;
};

}  // namespace kvtest
