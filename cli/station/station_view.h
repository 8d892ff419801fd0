#pragma once
// What the station shows: on a terminal a line per slot and a footer, drawn
// over again; otherwise a timestamped line per event.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "cli/single/options.h"
#include "cli/single/run.h"
#include "cli/single/status_lines.h"
#include "cli/station/station.h"
#include "cli/terminal/live_drawing.h"

namespace kvcli {

struct SlotView {
  std::string name;      // the port as given
  std::string identity;  // what the system knows of it
  SlotState state = SlotState::Waiting;
  PortStatus status;  // of the running update
  StationTime startedAt{};
  int tries = 0;  // of the board in it
  std::optional<bool> lastPassed;
  std::string reason;  // why its last try failed
  int passed = 0;
  int failed = 0;
  // Since when a signal has held its update's process stopped (SIGSTOP).
  std::optional<StationTime> heldSince;
};

struct StationTotals {
  int passed = 0;
  int failed = 0;
  StationTime startedAt{};
  // The record's lines not yet in the database of --record-db.
  size_t recordWaiting = 0;
  std::string recordWaitingSince;
};

// "COM1  usb ...  updating: sending 45% 12 s (try 1)   3 PASS 1 FAIL"
std::string formatSlotLine(const SlotView& slot, size_t nameWidth, int width, StationTime now);
// "12 boards: 11 PASS, 1 FAIL (91.7% pass), 140 boards/h"
std::string formatStationFooter(const StationTotals& totals, StationTime now);
// "2026-12-15T22:10:07.315Z COM1 (slot 1): PASS"
std::string formatStationEvent(const SlotView& slot, int number, const std::string& what);

class StationScreen {
 public:
  StationScreen(const Options& options, Console& console, const StationTotals& totals);
  // `singleKeys`: q stops without Enter (the keys of a terminal).
  void started(const std::string& name, size_t slots, bool singleKeys);
  void event(const SlotView& slot, int number, const std::string& what);
  void warn(const std::string& text);
  void draw(size_t count, const std::function<const SlotView&(size_t)>& slot);
  void finished();

 private:
  int width() const;

  Console& m_console;
  const Options& m_options;
  const StationTotals& m_totals;
  bool m_live = false;
  bool m_events = false;
  LiveDrawing m_drawing;
};

}  // namespace kvcli
