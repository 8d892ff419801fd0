#pragma once
// What the station shows, as two views of its model: on a terminal a line
// per slot and a footer, drawn over again; otherwise a timestamped line per
// event.

#include <cstddef>
#include <string>
#include <vector>

#include "cli/single/options.h"
#include "cli/single/run.h"
#include "cli/station/station_model.h"
#include "cli/terminal/live_drawing.h"

namespace kvcli {

// "1 COM1  sending  45%   12 s (try 1)   3 PASS 1 FAIL  usb ...": the state
// in a column of fixed width, so the counts keep theirs.
std::string formatSlotLine(const SlotModel& slot, size_t nameWidth, int width, StationTime now);
// What a slot's line has no room for: the reason of its FAIL (also while it
// waits for a retry or is held), or that the timer re-armed it with the
// board seated; empty for none.
std::string slotNote(const SlotModel& slot);
// The note wrapped below the slot's line in at most `maxLines`, under its
// state's column.
std::vector<std::string> slotNoteLines(const SlotModel& slot, size_t nameWidth, int width,
                                       size_t maxLines);
// "12 boards: 11 PASS, 1 FAIL (91.7% pass), 140 boards/h"
std::string formatStationFooter(const StationSnapshot& station);
// What an event line says happened: "PASS", "updating (try 2)", ...
std::string slotEventText(const SlotModel& slot, const SlotEvent& event);
// A line of the terminal's drawing, and the slot it belongs to (none for the footer).
struct ScreenLine {
  std::string text;
  const SlotModel* slot = nullptr;
};
// The terminal's lines: one per slot, each followed by its note's lines as
// the `rows` leave room, the footer, and the record's failure when there is
// one; or, when the terminal has fewer `rows` than the slots and the footer
// need, one line that says so.
std::vector<ScreenLine> stationScreen(const StationSnapshot& station, int columns, int rows);
std::vector<std::string> stationScreenLines(const StationSnapshot& station, int columns, int rows);
// The SGR sequence a slot's line is drawn in: green for PASS, red for FAIL
// and a held slot, none for the rest.
std::string slotColour(const SlotModel& slot);
// "2026-12-15T22:10:07.315Z COM1 (slot 1): PASS"
std::string formatStationEvent(const SlotModel& slot, const std::string& what);

class StationScreen {
 public:
  StationScreen(const Options& options, Console& console);
  // `singleKeys`: q stops without Enter (the keys of a terminal).
  void started(const std::string& name, size_t slots, bool singleKeys);
  // The event lines' view: told of every change of the model.
  void changed(const StationSnapshot& station, const SlotEvent* event);
  void warn(const std::string& text);
  // The terminal's view, drawn again as time passes.
  void draw(const StationSnapshot& station);
  void finished(const StationSnapshot& station);

 private:
  int width() const;

  Console& m_console;
  const Options& m_options;
  bool m_live = false;
  bool m_events = false;
  bool m_colour = false;  // PASS green and FAIL red, unless NO_COLOR asks for none
  LiveDrawing m_drawing;
};

}  // namespace kvcli
