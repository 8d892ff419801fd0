/*
 * Keeps the time of the first request in an atomic, so later requests cannot extend the grace that
 * over() measures and reports once.
 */
#include "cli/single/finish_grace.h"

#include "platform/clock.h"

namespace kvcli {

void FinishGrace::asked() {
  int64_t none = -1;
  m_askedNs.compare_exchange_strong(none, kv::clock().now().count());
}

bool FinishGrace::over() {
  const int64_t asked = m_askedNs.load();
  if (m_over || asked < 0 || kv::clock().now() - std::chrono::nanoseconds(asked) < kFinishGrace) {
    return false;
  }
  m_over = true;
  return true;
}

}  // namespace kvcli
