#include "cli/supervision/stop_grace.h"

#include "platform/clock.h"
#include "platform/console.h"

namespace kvcli {

void EndRequests::take(int signal) {
  if (signal == kHangUp) {
    ++hangUps;
    return;
  }
  lastSignal = signal;
  ++terminates;
}

void StopDeadline::update(int interrupts, int terminates) {
  const std::chrono::nanoseconds now = kv::clock().now();
  std::optional<std::chrono::nanoseconds> from;
  if (interrupts >= 2 || terminates >= 2) {
    from = now;
  } else if (terminates == 1) {
    from = now + kFinishGrace;
  }
  if (from && (!m_asked || *from < *m_asked)) {
    m_asked = from;
  }
}

std::optional<StopStep> StopDeadline::due() {
  if (!m_asked || m_steps == 2) {
    return std::nullopt;
  }
  const bool kill = m_steps == 1;
  if (kv::clock().now() - *m_asked < (kill ? kStopGrace + kEndGrace : kStopGrace)) {
    return std::nullopt;
  }
  ++m_steps;
  return kill ? StopStep::Kill : StopStep::Terminate;
}

}  // namespace kvcli
