#include "dashboard/event_pacer.h"

#include <algorithm>

namespace kvdash {

std::chrono::nanoseconds EventPacer::sendAt(std::chrono::nanoseconds now) const {
  return m_lastSent ? std::max(now, *m_lastSent + m_spacing) : now;
}

}  // namespace kvdash
