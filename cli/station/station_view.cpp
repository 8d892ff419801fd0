/*
 * Turns a station snapshot into text for people, either as a block of lines drawn over again on a
 * live terminal or as one appended line per event. stationScreen shares the rows out among slot
 * lines, their notes, the footer and a record error, and the formatting functions below it pad and
 * cut to the columns given. StationScreen chooses between live and event output once, in its
 * constructor; draw and changed then each do nothing in the other's mode, and with JSON output
 * both stay silent. Event lines go to the output stream, the drawing and the other messages to the
 * error stream.
 */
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
constexpr size_t kNoteLines = 2;    // of a slot's reason, at most

double secondsBetween(StationTime from, StationTime to) {
  return std::chrono::duration<double>(to - from).count();
}

// The text for the state column; the caller pads or cuts it. There is no default case, and the
// return after the switch covers a value outside the enum.
std::string phaseText(const SlotModel& slot, StationTime now) {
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
      // A try held by a signal shows how long it has been held, in whole seconds, in place of its
      // progress.
      if (slot.heldBySignalSince) {
        return texts::cli::stoppedBySignalSince(
            static_cast<int64_t>(secondsBetween(*slot.heldBySignalSince, now)));
      }
      return texts::cli::slotUpdating(stateLabel(slot.progress.state), slot.percent(),
                                      secondsBetween(slot.tryStartedAt, now), slot.tryNumber);
    case SlotPhase::RetryWait:
      // Names the try to come: after try 1 has failed, the text gets 2.
      return texts::cli::slotRetryWait(slot.tryNumber + 1);
    case SlotPhase::Passed:
      return texts::cli::kPass;
    case SlotPhase::Failed:
      return texts::cli::kFail;
  }
  return {};
}

// "1 COM3  ": the slot's number and its port, in columns of their own.
std::string slotHead(const SlotModel& slot, size_t nameWidth) {
  // A port wider than nameWidth is shown whole and pushes its own row to the right, since the
  // larger of the two widths is used.
  return std::to_string(slot.slot) + " " +
         fitColumns(slot.port, std::max(nameWidth, columnsOf(slot.port))) + "  ";
}

}  // namespace

// Empty means that the slot has nothing to explain. The re-arm warning shows while a board settles
// or updates; the failure reason shows in the failing phases, and only if the last result did not
// pass.
std::string slotNote(const SlotModel& slot) {
  const bool running = slot.phase == SlotPhase::Settling || slot.phase == SlotPhase::Updating;
  if (slot.rearmedWithoutUnplug && running) {
    return texts::cli::kRearmedWithoutUnplug;
  }
  const bool failing = slot.phase == SlotPhase::Failed || slot.phase == SlotPhase::RetryWait ||
                       slot.phase == SlotPhase::Held;
  return failing && slot.last && !slot.last->passed ? slot.last->message : std::string();
}

// Wraps the note to stand under the state column. With port COM3 and nameWidth 4 the head "1 COM3
// " takes 8 columns, so a width of 80 leaves 72 for the text.
std::vector<std::string> slotNoteLines(const SlotModel& slot, size_t nameWidth, int width,
                                       size_t maxLines) {
  const std::string note = slotNote(slot);
  const std::string indent(columnsOf(slotHead(slot, nameWidth)), ' ');
  // A width of zero or less counts as no room; cast directly, a negative one would become a huge
  // size.
  const size_t room = width > 0 ? static_cast<size_t>(width) : 0;
  // At least two columns of text must fit beside the indent; this check also keeps the subtraction
  // below from wrapping around.
  if (note.empty() || maxLines == 0 || room <= indent.size() + 1) {
    return {};
  }
  std::vector<std::string> lines = wrapWords(note, room - indent.size(), maxLines);
  for (std::string& line : lines) {
    line = indent + line;
  }
  return lines;
}

std::string formatSlotLine(const SlotModel& slot, size_t nameWidth, int width, StationTime now) {
  std::string line = slotHead(slot, nameWidth);
  const std::string counts = texts::cli::slotCounts(slot.passed, slot.failed);
  // Padded and cut, so that the counts stand in a column whatever the state;
  // the reason has lines of its own (slotNoteLines).
  line += fitColumns(phaseText(slot, now), kStateWidth);
  // The state matters most; the identity comes last, in what room is left.
  const size_t room = width > 0 ? static_cast<size_t>(width) : 0;
  // Too narrow for state and counts: the state is cut and marked with "~", the counts stay whole.
  // With a 52-column line, counts of 12 and a room of 60, the line keeps 47 columns, and 47 + 1 +
  // 12 fills the 60. If not even the counts fit, the cut at the end deals with it.
  if (columnsOf(line) + counts.size() > room && room > counts.size() + 1) {
    return std::string(firstColumns(line, room - counts.size() - 1)) + "~" + counts;
  }
  line += counts;
  // The identity is added only if at least one column of it fits after its two blanks.
  if (columnsOf(line) + 2 < room) {
    const std::string identity = slot.identity.empty() ? texts::cli::kNoUsbIdentity : slot.identity;
    line += firstColumns("  " + identity, room - columnsOf(line));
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

// The reason is read from the slot, not from the event, so the slot must already hold the failed
// result when its event is put into words.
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

namespace {

// How many lines each slot's note may take in `spare` rows: two each when
// they fit, else one each, else one for the first slots only.
std::vector<size_t> noteBudget(const StationSnapshot& station, size_t spare) {
  // With three noted slots, 6 spare rows give two lines each, 4 give one each with a row left
  // over, and 2 give one each to the first two slots. Slots without a note keep 0.
  std::vector<size_t> budget(station.slots.size(), 0);
  size_t noted = 0;
  for (size_t i = 0; i < station.slots.size(); ++i) {
    noted += slotNote(station.slots[i]).empty() ? 0 : 1;
  }
  const size_t each = noted * kNoteLines <= spare ? kNoteLines : 1;
  for (size_t i = 0; i < station.slots.size(); ++i) {
    if (!slotNote(station.slots[i]).empty() && spare > 0) {
      budget[i] = std::min(each, spare);
      spare -= budget[i];
    }
  }
  return budget;
}

}  // namespace

// The lines returned point into station.slots, so they must not outlive the snapshot. A rows value
// of zero or less means that the height sets no limit.
std::vector<ScreenLine> stationScreen(const StationSnapshot& station, int columns, int rows) {
  // A column short of the width: a line that fills it makes some terminals
  // wrap before the next.
  const size_t room = static_cast<size_t>(std::max(1, columns - 1));
  const bool recordFailing = !station.recordError.empty();
  // The lines that must show: one per slot, the footer and, if there is one, the record error.
  // Notes get only what is left over.
  const size_t wanted = station.slots.size() + 1 + (recordFailing ? 1 : 0);
  if (rows > 0 && static_cast<size_t>(rows) < wanted) {
    // Drawn over again, more lines than rows would scroll away and leave stale copies.
    return {{std::string(firstColumns(texts::cli::screenTooSmall(rows, wanted), room)), nullptr}};
  }
  size_t nameWidth = 0;
  for (const SlotModel& slot : station.slots) {
    nameWidth = std::max(nameWidth, columnsOf(slot.port));
  }
  // Cannot wrap around, because fewer rows than wanted has returned above. With 10 rows and 6
  // wanted, 4 are spare; without a height limit there is enough for full notes on every slot.
  const size_t spare = rows > 0 ? static_cast<size_t>(rows) - wanted : kNoteLines * wanted;
  const std::vector<size_t> budget = noteBudget(station, spare);
  std::vector<ScreenLine> lines;
  for (size_t i = 0; i < station.slots.size(); ++i) {
    const SlotModel& slot = station.slots[i];
    lines.push_back({formatSlotLine(slot, nameWidth, columns - 1, station.now), &slot});
    for (std::string& note : slotNoteLines(slot, nameWidth, columns - 1, budget[i])) {
      lines.push_back({std::move(note), &slot});
    }
  }
  lines.push_back({std::string(firstColumns(formatStationFooter(station), room)), nullptr});
  if (recordFailing) {
    // Its own line, kept while the record takes none: a warning above would scroll away.
    lines.push_back(
        {std::string(firstColumns(
             texts::cli::recordFailing(station.recordError, station.recordRequired), room)),
         nullptr});
  }
  return lines;
}

std::vector<std::string> stationScreenLines(const StationSnapshot& station, int columns, int rows) {
  std::vector<std::string> texts;
  for (ScreenLine& line : stationScreen(station, columns, rows)) {
    texts.push_back(std::move(line.text));
  }
  return texts;
}

// Gives the escape that switches to green or red, or an empty string for a phase that is drawn
// plain.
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

// The time is that of the formatting, not one carried by the event, so the line should be written
// as soon as the event comes.
std::string formatStationEvent(const SlotModel& slot, const std::string& what) {
  return utcTimestamp(std::chrono::system_clock::now()) + " " +
         texts::cli::slotEvent(slot.port, slot.slot, what);
}

// enableTerminalEscapes comes last in the condition, so it is not called when the output is no
// terminal, JSON or quiet. m_events reads m_live, which therefore has to be declared before it in
// the class. A quiet run still gets its event lines.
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

// A change without an event, or with an index outside the snapshot's slots, writes nothing.
void StationScreen::changed(const StationSnapshot& station, const SlotEvent* event) {
  if (m_events && event != nullptr && event->slotIndex < station.slots.size()) {
    const SlotModel& slot = station.slots[event->slotIndex];
    m_console.out << formatStationEvent(slot, slotEventText(slot, *event)) << '\n' << std::flush;
  }
}

// Measured anew on each call where the console can do so, so that a resized window is followed;
// otherwise the fixed width serves.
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
  // Without a way to measure the height, 24 rows are assumed, so the limit on lines still applies.
  const int rows = m_console.measureHeight ? m_console.measureHeight() : 24;
  std::vector<std::string> lines;
  // Runs parallel to lines, one entry for each, empty where no colour applies. Kept apart from the
  // text, the escapes do not count in the widths by which the lines were cut.
  std::vector<std::string> colours;
  for (ScreenLine& line : stationScreen(station, columns, rows)) {
    lines.push_back(std::move(line.text));
    colours.push_back(m_colour && line.slot != nullptr ? slotColour(*line.slot) : std::string());
  }
  m_console.err << m_drawing.redraw(lines, columns, colours) << std::flush;
}

void StationScreen::finished(const StationSnapshot& station) {
  if (m_options.json) {
    return;
  }
  m_console.err << texts::cli::kStationStopped << formatStationFooter(station) << '\n';
  for (const SlotModel& slot : station.slots) {
    // These slots are named after the totals, one line each, so that the boards still needing an
    // update stand at the end of the output.
    if (slot.needsNewUpdate) {
      m_console.err << texts::cli::needsNewUpdate(slot.port, slot.slot) << '\n';
    }
  }
  m_console.err << std::flush;
}

}  // namespace kvcli
