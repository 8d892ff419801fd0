/*
 * Holds the published state of the station and hands it to views. The writer passes its own
 * snapshot to publish(), which stamps and stores it and then calls each observer in turn; other
 * threads take copies through snapshot(). Two mutexes keep the stored state and the observer list
 * apart.
 */
#include "cli/station/station_model.h"

#include "platform/clock.h"

namespace kvcli {

const char* slotPhaseName(SlotPhase phase) {
  switch (phase) {
    case SlotPhase::Waiting:
      return "waiting";
    case SlotPhase::WaitingForAdapter:
      return "waiting-for-adapter";
    case SlotPhase::Settling:
      return "settling";
    case SlotPhase::Updating:
      return "updating";
    case SlotPhase::RetryWait:
      return "retry-wait";
    case SlotPhase::Passed:
      return "pass";
    case SlotPhase::Failed:
      return "fail";
    case SlotPhase::Held:
      return "held";
  }
  return "unknown";
}

// Rounds down, so 2 of 3 lines give 66; the product is computed as long long so that it cannot
// overflow an int.
int SlotModel::percent() const {
  if (progress.linesTotal <= 0) {
    return 0;
  }
  return static_cast<int>(100LL * progress.linesDone / progress.linesTotal);
}

std::optional<double> StationSnapshot::passRate() const {
  const int boards = passed + failed;
  if (boards == 0) {
    return std::nullopt;
  }
  return 100.0 * passed / boards;
}

// 30 boards in 1800 seconds give 60; with no time elapsed the early return avoids a division by
// zero.
double StationSnapshot::boardsPerHour() const {
  if (!firstBoardAt || now <= *firstBoardAt) {
    return 0.0;
  }
  const double hours = std::chrono::duration<double>(now - *firstBoardAt).count() / 3600.0;
  return (passed + failed) / hours;
}

void addRecentResult(StationSnapshot& snapshot, const RecentResult& result) {
  snapshot.recent.insert(snapshot.recent.begin(), result);
  if (snapshot.recent.size() > kRecentResults) {
    snapshot.recent.resize(kRecentResults);
  }
}

void StationModel::publish(StationSnapshot& state, const SlotEvent* event) {
  state.now = kv::clock().now();
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The count continues from the stored state, whatever version the caller's snapshot carried.
    state.version = m_state.version + 1;
    m_state = state;
  }
  // The state's lock is released by now, so an observer may call snapshot(). This one stays held
  // through the calls, which makes unsubscribe() wait for them.
  const std::lock_guard<std::mutex> lock(m_observersMutex);
  for (const auto& [id, observer] : m_observers) {
    observer(state, event);
  }
}

StationSnapshot StationModel::snapshot() const {
  StationSnapshot copy;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    copy = m_state;
  }
  copy.now = kv::clock().now();
  return copy;
}

uint64_t StationModel::version() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_state.version;
}

int StationModel::subscribe(StationObserver observer) {
  const std::lock_guard<std::mutex> lock(m_observersMutex);
  const int id = m_nextId++;
  m_observers.emplace(id, std::move(observer));
  return id;
}

void StationModel::unsubscribe(int id) {
  const std::lock_guard<std::mutex> lock(m_observersMutex);
  m_observers.erase(id);
}

}  // namespace kvcli
