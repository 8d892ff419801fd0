#pragma once
// When the next state event may go out: at once after a quiet spell, else
// no sooner than one spacing after the last, so that a burst of changes
// costs a browser a few events a second carrying the newest state.

#include <chrono>
#include <optional>

namespace kvdash {

class EventPacer {
 public:
  explicit EventPacer(std::chrono::nanoseconds spacing) : m_spacing(spacing) {}
  // A change at `now`: when its event goes out (now, or later).
  std::chrono::nanoseconds sendAt(std::chrono::nanoseconds now) const;
  void sent(std::chrono::nanoseconds now) { m_lastSent = now; }

 private:
  std::chrono::nanoseconds m_spacing;
  std::optional<std::chrono::nanoseconds> m_lastSent;
};

}  // namespace kvdash
