#include "cli/station/station_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cli/terminal/text_width.h"
#include "engine/update_record.h"
#include "platform/clock.h"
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

std::string stateText(const SlotView& slot, StationTime now) {
  switch (slot.state) {
    case SlotState::Waiting:
      return texts::cli::kWaitingForBoard;
    case SlotState::Settling:
      return texts::cli::kBoardFound;
    case SlotState::Updating: {
      if (slot.heldSince) {
        return texts::cli::stoppedBySignalSince(
            static_cast<int64_t>(secondsBetween(*slot.heldSince, now)));
      }
      const int percent =
          slot.status.linesTotal > 0
              ? static_cast<int>(100LL * slot.status.linesDone / slot.status.linesTotal)
              : 0;
      return texts::cli::slotUpdating(stateLabel(slot.status.state), percent,
                                      secondsBetween(slot.startedAt, now), slot.tries);
    }
    case SlotState::RetryWait:
      return texts::cli::slotRetryWait(slot.tries + 1, slot.reason);
    case SlotState::Result:
      return slot.lastPassed.value_or(false) ? texts::cli::kPass
                                             : texts::cli::failBecause(slot.reason);
  }
  return {};
}

}  // namespace

std::string formatSlotLine(const SlotView& slot, size_t nameWidth, int width, StationTime now) {
  std::string line = fitColumns(slot.name, std::max(nameWidth, columnsOf(slot.name)));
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

std::string formatStationFooter(const StationTotals& totals, StationTime now) {
  const int boards = totals.passed + totals.failed;
  const double hours = secondsBetween(totals.startedAt, now) / 3600.0;
  std::string footer =
      texts::cli::stationFooter(totals.passed, totals.failed, hours > 0 ? boards / hours : 0.0);
  if (totals.recordWaiting > 0) {
    footer += "; " + texts::recorddb::backlogNote(totals.recordWaiting, totals.recordWaitingSince);
  }
  return footer;
}

std::string formatStationEvent(const SlotView& slot, int number, const std::string& what) {
  return utcTimestamp(std::chrono::system_clock::now()) + " " +
         texts::cli::slotEvent(slot.name, number, what);
}

StationScreen::StationScreen(const Options& options, Console& console, const StationTotals& totals)
    : m_console(console),
      m_options(options),
      m_totals(totals),
      m_live(console.terminal && !options.json && !options.quiet && enableTerminalEscapes()),
      m_events(!m_live && !options.json) {}

void StationScreen::started(const std::string& name, size_t slots, bool singleKeys) {
  if (m_options.json) {
    return;
  }
  m_console.err << texts::cli::stationStarted(name, slots, m_options.image, m_options.imageSha256,
                                              singleKeys)
                << std::flush;
}

void StationScreen::event(const SlotView& slot, int number, const std::string& what) {
  if (m_events) {
    m_console.out << formatStationEvent(slot, number, what) << '\n' << std::flush;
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

void StationScreen::draw(size_t count, const std::function<const SlotView&(size_t)>& slot) {
  if (!m_live) {
    return;
  }
  const int columns = width();
  const StationTime now = kv::clock().now();
  size_t nameWidth = 0;
  for (size_t i = 0; i < count; ++i) {
    nameWidth = std::max(nameWidth, columnsOf(slot(i).name));
  }
  // A column short of the width: a line that fills it makes some terminals
  // wrap before the next.
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    lines.push_back(formatSlotLine(slot(i), nameWidth, columns - 1, now));
  }
  lines.emplace_back(firstColumns(formatStationFooter(m_totals, now),
                                  static_cast<size_t>(std::max(1, columns - 1))));
  m_console.err << m_drawing.redraw(lines, columns) << std::flush;
}

void StationScreen::finished() {
  if (!m_options.json) {
    m_console.err << texts::cli::kStationStopped << formatStationFooter(m_totals, kv::clock().now())
                  << '\n'
                  << std::flush;
  }
}

}  // namespace kvcli
