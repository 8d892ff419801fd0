#include "cli/station/station_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "cli/terminal/text_width.h"
#include "engine/update_record.h"
#include "platform/console.h"
#include "texts/cli.h"
#include "texts/cli_station.h"
#include "texts/record_db.h"

namespace kvcli {

namespace {

constexpr size_t kStateWidth = 44;  // "waiting for the verdict 100%  999 s (try 2)"

double secondsBetween(StationTime from, StationTime to) {
  return std::chrono::duration<double>(to - from).count();
}

std::string phaseText(const SlotModel& slot, StationTime now) {
  const std::string reason = slot.last ? slot.last->message : std::string();
  switch (slot.phase) {
    case SlotPhase::Waiting:
      // The last board's result stays in sight until the next board starts.
      return slot.last ? texts::cli::waitingAfter(slot.last->passed)
                       : std::string(texts::cli::kWaitingForBoard);
    case SlotPhase::WaitingForAdapter:
      return texts::cli::kWaitingForAdapter;
    case SlotPhase::Held:
      return texts::cli::heldAfterFails(slot.failsInARow);
    case SlotPhase::Settling:
      return texts::cli::kBoardFound;
    case SlotPhase::Updating:
      if (slot.heldBySignalSince) {
        return texts::cli::stoppedBySignalSince(
            static_cast<int64_t>(secondsBetween(*slot.heldBySignalSince, now)));
      }
      return texts::cli::slotUpdating(stateLabel(slot.progress.state), slot.percent(),
                                      secondsBetween(slot.tryStartedAt, now), slot.tryNumber);
    case SlotPhase::RetryWait:
      return texts::cli::slotRetryWait(slot.tryNumber + 1, reason);
    case SlotPhase::Passed:
      return texts::cli::kPass;
    case SlotPhase::Failed:
      return texts::cli::failBecause(reason);
  }
  return {};
}

}  // namespace

std::string stateText(const SlotModel& slot, StationTime now) {
  std::string text = phaseText(slot, now);
  if (slot.rearmedWithoutUnplug &&
      (slot.phase == SlotPhase::Settling || slot.phase == SlotPhase::Updating)) {
    text += texts::cli::kRearmedWithoutUnplug;
  }
  return text;
}

std::string formatSlotLine(const SlotModel& slot, size_t nameWidth, int width, StationTime now) {
  std::string line = std::to_string(slot.slot) + " " +
                     fitColumns(slot.port, std::max(nameWidth, columnsOf(slot.port)));
  const std::string counts = texts::cli::slotCounts(slot.passed, slot.failed);
  // Padded so that the counts stand in a column while the states change.
  const std::string state = stateText(slot, now);
  line += "  " + fitColumns(state, std::max(columnsOf(state), kStateWidth));
  // The state matters most; the identity comes last, in what room is left.
  const size_t room = width > 0 ? static_cast<size_t>(width) : 0;
  if (columnsOf(line) + counts.size() > room && room > counts.size() + 1) {
    return std::string(firstColumns(line, room - counts.size() - 1)) + "~" + counts;
  }
  line += counts;
  if (!slot.identity.empty() && columnsOf(line) + 2 < room) {
    line += firstColumns("  " + slot.identity, room - columnsOf(line));
  }
  return std::string(firstColumns(line, room));
}

std::string formatStationFooter(const StationSnapshot& station) {
  std::string footer =
      texts::cli::stationFooter(station.passed, station.failed, station.boardsPerHour());
  if (station.recordWaiting > 0) {
    footer +=
        "; " + texts::recorddb::backlogNote(station.recordWaiting, station.recordWaitingSince);
  }
  return footer;
}

std::string slotEventText(const SlotModel& slot, const SlotEvent& event) {
  const std::string reason = slot.last ? slot.last->message : std::string();
  switch (event.kind) {
    case SlotEventKind::TryStarted:
      return texts::cli::updatingTry(slot.tryNumber);
    case SlotEventKind::Passed:
      return texts::cli::kPass;
    case SlotEventKind::Failed:
      return texts::cli::failBecause(reason);
    case SlotEventKind::RetryComing:
      return texts::cli::triesAgain(reason);
    case SlotEventKind::CycleEnded:
      return texts::cli::cycleEnded(event.cycleEnd);
    case SlotEventKind::HeldBySignal:
      return texts::cli::kStoppedBySignal;
    case SlotEventKind::HeldByFails:
      return texts::cli::heldAfterFails(slot.failsInARow);
  }
  return {};
}

std::vector<std::string> stationScreenLines(const StationSnapshot& station, int columns, int rows) {
  // A column short of the width: a line that fills it makes some terminals
  // wrap before the next.
  const size_t room = static_cast<size_t>(std::max(1, columns - 1));
  const bool recordFailing = !station.recordError.empty();
  const size_t wanted = station.slots.size() + 1 + (recordFailing ? 1 : 0);
  if (rows > 0 && static_cast<size_t>(rows) < wanted) {
    // Drawn over again, more lines than rows would scroll away and leave stale copies.
    return {std::string(firstColumns(texts::cli::screenTooSmall(rows, wanted), room))};
  }
  size_t nameWidth = 0;
  for (const SlotModel& slot : station.slots) {
    nameWidth = std::max(nameWidth, columnsOf(slot.port));
  }
  std::vector<std::string> lines;
  for (const SlotModel& slot : station.slots) {
    lines.push_back(formatSlotLine(slot, nameWidth, columns - 1, station.now));
  }
  lines.emplace_back(firstColumns(formatStationFooter(station), room));
  if (recordFailing) {
    // Its own line, kept while the record takes none: a warning above would scroll away.
    lines.emplace_back(
        firstColumns(texts::cli::recordFailing(station.recordError, station.recordRequired), room));
  }
  return lines;
}

std::string slotColour(const SlotModel& slot) {
  switch (slot.phase) {
    case SlotPhase::Passed:
      return "\x1b[32m";
    case SlotPhase::Failed:
    case SlotPhase::Held:
      return "\x1b[31m";
    default:
      return {};
  }
}

std::string formatStationEvent(const SlotModel& slot, const std::string& what) {
  return utcTimestamp(std::chrono::system_clock::now()) + " " +
         texts::cli::slotEvent(slot.port, slot.slot, what);
}

StationScreen::StationScreen(const Options& options, Console& console)
    : m_console(console),
      m_options(options),
      m_live(console.terminal && !options.json && !options.quiet && enableTerminalEscapes()),
      m_events(!m_live && !options.json) {
  // https://no-color.org: present and not empty asks for no colour.
  const char* noColour = std::getenv("NO_COLOR");
  m_colour = m_live && (noColour == nullptr || noColour[0] == '\0');
}

void StationScreen::started(const std::string& name, size_t slots, bool singleKeys) {
  if (m_options.json) {
    return;
  }
  m_console.err << texts::cli::stationStarted(name, slots, m_options.image, m_options.imageSha256,
                                              singleKeys)
                << std::flush;
}

void StationScreen::changed(const StationSnapshot& station, const SlotEvent* event) {
  if (m_events && event != nullptr && event->slotIndex < station.slots.size()) {
    const SlotModel& slot = station.slots[event->slotIndex];
    m_console.out << formatStationEvent(slot, slotEventText(slot, *event)) << '\n' << std::flush;
  }
}

int StationScreen::width() const {
  return m_console.measureWidth ? m_console.measureWidth() : m_console.width;
}

void StationScreen::warn(const std::string& text) {
  // The last drawing goes, so that no stale copy of it stays above the
  // warning; the next draw puts the lines below it.
  m_console.err << (m_live ? m_drawing.wipe(width()) : std::string()) << text << '\n' << std::flush;
}

void StationScreen::draw(const StationSnapshot& station) {
  if (!m_live) {
    return;
  }
  const int columns = width();
  const int rows = m_console.measureHeight ? m_console.measureHeight() : 24;
  const std::vector<std::string> lines = stationScreenLines(station, columns, rows);
  std::vector<std::string> colours;
  for (size_t i = 0; m_colour && lines.size() > station.slots.size() && i < station.slots.size();
       ++i) {
    colours.push_back(slotColour(station.slots[i]));
  }
  m_console.err << m_drawing.redraw(lines, columns, colours) << std::flush;
}

void StationScreen::finished(const StationSnapshot& station) {
  if (m_options.json) {
    return;
  }
  m_console.err << texts::cli::kStationStopped << formatStationFooter(station) << '\n';
  for (const SlotModel& slot : station.slots) {
    if (slot.needsNewUpdate) {
      m_console.err << texts::cli::needsNewUpdate(slot.port, slot.slot) << '\n';
    }
  }
  m_console.err << std::flush;
}

}  // namespace kvcli
