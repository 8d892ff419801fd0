#pragma once
// The station's state as one structure: what each slot is doing and how its
// last board went, the totals and the image. The station's loop is the only
// writer; the terminal screen, the event lines and any other view read
// copies of it and are told of each change, so that a view never reaches
// into a slot and a new one needs no change to the slot logic.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/single/status_lines.h"

namespace kvcli {

// Time as the clock seam gives it (kv::clock().now()).
using StationTime = std::chrono::nanoseconds;
using WallTime = std::chrono::system_clock::time_point;

// What a slot shows, as a view tells it apart.
enum class SlotPhase {
  Waiting,            // for a board that answers
  WaitingForAdapter,  // its port's adapter is not there (a selector that matches nothing yet)
  Settling,           // a board answers; it must keep answering before its update
  Updating,           // its update runs
  RetryWait,          // another try is to come once the board answers again
  Passed,             // PASS shown, until the board leaves or the slot is re-armed
  Failed,             // FAIL shown, as PASS
  Held,               // too many FAILs in a row: nothing starts until its key re-arms it
};
// "waiting", "waiting-for-adapter", "settling", "updating", "retry-wait",
// "pass", "fail", "held": the names a program reading the state sees.
const char* slotPhaseName(SlotPhase phase);

// How a board's last try ended.
struct SlotResult {
  bool passed = false;
  std::optional<int> result;  // the worker's number; none when no transfer ran
  std::string resultName;     // "updated", "transfer-failed", ...: as the record names it
  std::string cause;          // what stopped it, as a name; empty when it passed or is not known
  std::optional<int> failingLine;  // the image's line the device stopped at
  std::string message;             // why, for people, without the port's name
  std::string log;                 // the kept log's path; empty when none was kept
  WallTime end{};
};

struct SlotModel {
  int slot = 0;      // from 1
  std::string port;  // as given
  // The adapter's USB facts, read when its port appears; empty when the
  // system knows none.
  std::string identity;
  SlotPhase phase = SlotPhase::Waiting;
  PortStatus progress;             // of the running update
  StationTime tryStartedAt{};      // of the running or last try
  int tryNumber = 0;               // of the board in it; 0 before its first
  std::optional<SlotResult> last;  // kept until its next board starts
  int passed = 0;
  int failed = 0;
  int failsInARow = 0;
  // Since when a signal has held its update's process stopped (SIGSTOP).
  std::optional<StationTime> heldBySignalSince;
  // The station stopped while this board's update ran: it needs a new one.
  bool needsNewUpdate = false;
  // Its last cycle was ended by the re-arm timer while the same board stayed seated.
  bool rearmedWithoutUnplug = false;

  // 0 to 100, of the running update's lines.
  int percent() const;
};

// A board's result among the station's latest.
struct RecentResult {
  int slot = 0;
  std::string port;
  SlotResult result;
};

struct StationImage {
  std::string path;
  std::string sha256;
  std::string header;  // the S0 record's text
};

inline constexpr size_t kRecentResults = 20;

struct StationSnapshot {
  uint64_t version = 0;  // one more on every change
  std::string station;
  StationImage image;
  WallTime startedAt{};
  std::vector<SlotModel> slots;
  int passed = 0;
  int failed = 0;
  // When the first board's update started; boards per hour count from it.
  std::optional<StationTime> firstBoardAt;
  StationTime now{};                 // the clock when the copy was made
  std::vector<RecentResult> recent;  // newest first, at most kRecentResults
  bool stopping = false;
  // The record's lines not yet in the database of --record-db, and since when
  // the oldest of them waits (empty when none does).
  size_t recordWaiting = 0;
  std::string recordWaitingSince;
  // Why the record's last line could not be written; empty once a line is.
  // With `recordRequired` no new board starts while it is not.
  std::string recordError;
  bool recordRequired = false;

  // Percent of the boards counted that passed; none before the first.
  std::optional<double> passRate() const;
  double boardsPerHour() const;
};

// What happened to a slot, for the views that tell each event (the event
// lines). The snapshot published with it holds the slot's state after it.
enum class SlotEventKind {
  TryStarted,  // its board's update started (the slot's try number)
  Passed,
  Failed,        // the slot's last result says why
  RetryComing,   // the try failed in a way another may cure (the slot's last result)
  CycleEnded,    // `cycleEnd` says how
  HeldBySignal,  // its update's process was stopped by a signal
  HeldByFails,   // too many FAILs in a row
};

struct SlotEvent {
  size_t slotIndex = 0;
  SlotEventKind kind = SlotEventKind::TryStarted;
  std::string cycleEnd;  // "unplug", "re-arm", ...: with CycleEnded
};

// Called on the station's thread after every change. It must not block nor
// take long: it copies what it needs and returns (a view that serves others
// hands the copy to its own thread).
using StationObserver = std::function<void(const StationSnapshot&, const SlotEvent*)>;

// Adds a RecentResult to the front of `snapshot.recent`, keeping the last kRecentResults.
void addRecentResult(StationSnapshot& snapshot, const RecentResult& result);

class StationModel {
 public:
  // The station's state from now on, and the event that made it, if one
  // did; the observers are told with the station's own copy.
  void publish(StationSnapshot& state, const SlotEvent* event = nullptr);
  // A copy of the state last published, its `now` the clock's now.
  StationSnapshot snapshot() const;
  uint64_t version() const;

  // An id for unsubscribe(). Once unsubscribe() returns the observer is
  // never called again; neither may be called from an observer.
  int subscribe(StationObserver observer);
  void unsubscribe(int id);

 private:
  mutable std::mutex m_mutex;   // the state
  std::mutex m_observersMutex;  // the observers, held while they are told
  StationSnapshot m_state;
  std::map<int, StationObserver> m_observers;
  int m_nextId = 1;
};

}  // namespace kvcli
