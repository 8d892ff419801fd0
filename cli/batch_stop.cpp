/*
 * update() keeps the time of the first stop it sees, and due(), called repeatedly, measures both
 * steps from it: Terminate after 5 s, Kill after 7 s.
 */
#include "cli/batch_stop.h"

#include "platform/clock.h"

namespace kvcli {

void StopDeadline::update(int interrupts, int terminate) {
  if (!m_asked && (interrupts >= 2 || terminate != 0)) {
    m_asked = kv::clock().now();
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
