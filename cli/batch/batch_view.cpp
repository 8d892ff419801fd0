// What the batch shows: a line per port while they run, the table at the
// end, and the JSON of the whole.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/batch/batch.h"
#include "cli/single/progress.h"
#include "cli/terminal/text_width.h"
#include "platform/console.h"
#include "texts/cli.h"
#include "texts/progress_text.h"

namespace kvcli {

namespace {

constexpr size_t kStateWidth = sizeof texts::cli::kWaitingForVerdict - 1;  // the longest state

std::string padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

bool updated(const PortRun& run) {
  return run.exitStatus == exitstatus::kUpdated;
}

int32_t linesDone(const PortRun& run) {
  return run.report ? run.report->linesSent : run.status.linesDone;
}

int32_t linesTotal(const PortRun& run) {
  return run.report ? run.report->linesTotal : run.status.linesTotal;
}

// "12/340", the figure of the lines column.
std::string linesOf(const PortRun& run) {
  return std::to_string(linesDone(run)) + "/" + std::to_string(linesTotal(run));
}

// The message and the detail, for a process that ended without its object too.
std::string outcomeText(const PortRun& run) {
  if (!run.report) {
    return run.signal != 0 ? texts::cli::processEndedBy(signalName(run.signal), run.exitStatus)
                           : texts::cli::processEndedWithoutResult(run.exitStatus);
  }
  return run.report->detail.empty() ? run.report->message
                                    : run.report->message + " - " + run.report->detail;
}

std::string logText(const PortRun& run) {
  if ((run.report && run.report->log) || (!run.report && run.leftLog)) {
    return run.port.logPath;
  }
  return updated(run) ? texts::cli::kLogRemoved : "-";
}

// The columns of a port's line, the same for every port of one drawing:
// name, state, percent, bar, lines, elapsed, time left, rate. The figures
// have fixed widths, so that they stand under each other whatever a port has
// to show.
struct LineLayout {
  size_t name = 0;
  size_t bar = 0;  // the bar's inside; 0: no bar
  bool lines = false;
  bool elapsed = false;
  bool left = false;
  bool rate = false;
};

constexpr size_t kPercentWidth = 4;   // "100%"
constexpr size_t kLinesWidth = 13;    // "123456/123456"
constexpr size_t kElapsedWidth = 13;  // "07:05 elapsed"
constexpr size_t kLeftWidth = 10;     // "00:33 left"
constexpr size_t kRateWidth = 12;     // "1023.9 KiB/s"
constexpr size_t kNameFloor = 12;     // what a long name keeps before the figures get room
constexpr size_t kMinBar = 10;
constexpr size_t kMaxBar = 40;
constexpr double kRateAfterSeconds = 2;  // of sending, before a pace is worth showing

LineLayout layoutFor(size_t longestName, int width) {
  LineLayout layout;
  const auto columns = static_cast<long>(std::max(0, width));
  const long fixed = 2 + kStateWidth + 2 + kPercentWidth;
  layout.name = std::min(longestName, kNameFloor);
  long room = columns - fixed - static_cast<long>(layout.name);
  if (room < 0) {
    // Narrower than a name, its state and the percent: the name gives way first.
    layout.name = static_cast<size_t>(std::max(0L, static_cast<long>(layout.name) + room));
    return layout;
  }
  // The figures in the order they are given up: the rate first, the lines last.
  const auto take = [&](bool& shown, size_t width) {
    if (room >= static_cast<long>(2 + width)) {
      shown = true;
      room -= static_cast<long>(2 + width);
    }
  };
  take(layout.lines, kLinesWidth);
  take(layout.left, kLeftWidth);
  take(layout.elapsed, kElapsedWidth);
  take(layout.rate, kRateWidth);
  const size_t grown = std::min(static_cast<size_t>(room), longestName - layout.name);
  layout.name += grown;
  room -= static_cast<long>(grown);
  // The bar only beside every figure: it says nothing the percent does not.
  if (layout.rate && room >= static_cast<long>(3 + kMinBar)) {
    layout.bar = std::min(static_cast<size_t>(room) - 3, kMaxBar);
  }
  return layout;
}

std::string rightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The figures of a port's line after its state.
std::string figuresOf(const PortRun& run, const LineLayout& layout, uint64_t imageBytes) {
  const bool running = run.exitStatus < 0;
  const bool counting = run.status.linesTotal > 0 || run.report;
  std::string percent(kPercentWidth, ' ');
  std::string bar = layout.bar > 0 ? std::string(layout.bar + 3, ' ') : std::string();
  std::string left;
  std::string rate;
  if (running && counting) {
    const int done = percentDone(run.status.linesDone, run.status.linesTotal);
    percent = rightAligned(std::to_string(done) + "%", kPercentWidth);
    if (layout.bar > 0) {
      const size_t filled = static_cast<size_t>(std::clamp(done, 0, 100)) * layout.bar / 100;
      bar = " [" + std::string(filled, '#') + std::string(layout.bar - filled, '-') + "]";
    }
    // The pace of the sending alone: the greeting before it took its own time.
    const double sending = run.sendingFrom >= 0 ? run.seconds - run.sendingFrom : 0;
    const ProgressSample sample{run.status.linesDone, run.status.linesTotal, sending, imageBytes};
    if (run.status.linesDone > 0 && sending >= kRateAfterSeconds) {
      left = texts::cli::left(formatClock(std::ceil(secondsLeft(sample))));
      rate = formatRate(bytesSent(sample) / sending);
    }
  }
  std::string text = percent + bar;
  if (layout.lines) {
    text += "  " + rightAligned(counting ? linesOf(run) : "", kLinesWidth);
  }
  if (layout.elapsed) {
    const std::string clock = formatClock(run.seconds);
    text += "  " + padded(running ? texts::cli::elapsed(clock) : clock, kElapsedWidth);
  }
  if (layout.left) {
    text += "  " + padded(left, kLeftWidth);
  }
  if (layout.rate) {
    text += "  " + rightAligned(rate, kRateWidth);
  }
  return text;
}

// How many ports stand in each state, in the states' order: "3 sending, 2 done".
std::string countByState(const std::vector<const PortRun*>& runs) {
  std::string text;
  for (int state = 0; state <= static_cast<int>(PortState::Failed); ++state) {
    const auto count = std::count_if(runs.begin(), runs.end(), [&](const PortRun* run) {
      return static_cast<int>(run->status.state) == state;
    });
    if (count > 0) {
      text += (text.empty() ? "" : ", ") + std::to_string(count) + " " +
              stateLabel(static_cast<PortState>(state));
    }
  }
  return text;
}

// Which ports keep a line when not all fit: those still running, then the
// failed ones, then the updated ones; each group in the user's order.
int shownFirst(const PortRun& run) {
  return run.exitStatus < 0 ? 0 : updated(run) ? 2 : 1;
}

std::string trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();
  }
  return line;
}

}  // namespace

bool heldStopped(const PortRun& run) {
  return run.exitStatus < 0 && run.stoppedSince >= 0;
}

std::string formatPortLine(const PortRun& run, size_t nameWidth, int width, uint64_t imageBytes) {
  const LineLayout layout = layoutFor(nameWidth, width);
  const std::string name = fitColumns(shortenMiddle(run.port.name, layout.name), layout.name);
  // Held by a signal, the process tells nothing: its last figures would look alive.
  const std::string line = heldStopped(run)
                               ? name + "  " +
                                     texts::cli::stoppedBySignalSince(
                                         static_cast<int64_t>(run.seconds - run.stoppedSince))
                               : name + "  " + padded(stateLabel(run.status.state), kStateWidth) +
                                     "  " + figuresOf(run, layout, imageBytes);
  return trimmed(std::string(firstColumns(line, static_cast<size_t>(std::max(0, width)))));
}

std::vector<std::string> formatBatchScreen(const std::vector<PortRun>& runs, int width, int rows,
                                           uint64_t imageBytes, const std::string& hint) {
  // One column and one row short of the terminal: writing the last column
  // wraps on some terminals, and a line feed on the last row scrolls.
  const int columns = width - 1;
  const size_t room = static_cast<size_t>(std::max(1, rows - 1));
  // The hint on up to three lines, a port's line left at least.
  const std::vector<std::string> hintLines =
      room >= 2 ? wrapWords(hint, static_cast<size_t>(std::max(0, columns)),
                            std::min<size_t>(3, room - 1))
                : std::vector<std::string>();
  const size_t portRows = room - hintLines.size();
  size_t longest = 0;
  for (const PortRun& run : runs) {
    longest = std::max(longest, columnsOf(run.port.name));
  }
  std::vector<const PortRun*> shown;
  std::vector<const PortRun*> hidden;
  for (const PortRun& run : runs) {
    shown.push_back(&run);
  }
  if (runs.size() > portRows) {
    std::stable_sort(shown.begin(), shown.end(), [](const PortRun* a, const PortRun* b) {
      return shownFirst(*a) < shownFirst(*b);
    });
    hidden.assign(shown.begin() + static_cast<long>(portRows - 1), shown.end());
    shown.resize(portRows - 1);
    // Back in the user's order.
    std::sort(shown.begin(), shown.end());
    std::sort(hidden.begin(), hidden.end());
  }
  std::vector<std::string> lines;
  for (const PortRun* run : shown) {
    lines.push_back(formatPortLine(*run, longest, columns, imageBytes));
  }
  if (!hidden.empty()) {
    const std::string more =
        shown.empty() ? texts::cli::portCount(hidden.size()) : texts::cli::morePorts(hidden.size());
    lines.push_back(trimmed(std::string(firstColumns(more + ": " + countByState(hidden),
                                                     static_cast<size_t>(std::max(0, columns))))));
  }
  lines.insert(lines.end(), hintLines.begin(), hintLines.end());
  return lines;
}

std::string formatStateChange(const PortRun& run) {
  if (heldStopped(run)) {
    return run.port.name + ": " + texts::cli::kStoppedBySignal;
  }
  std::string line = run.port.name + ": " + stateLabel(run.status.state);
  if (run.status.linesTotal > 0) {
    line += " (" + texts::cli::linesOf(linesDone(run), linesTotal(run)) + ")";
  }
  return line;
}

std::string formatSummary(const std::vector<PortRun>& runs) {
  size_t nameWidth = sizeof texts::cli::kPortHeading - 1;
  size_t logWidth = sizeof texts::cli::kLogHeading - 1;
  for (const PortRun& run : runs) {
    nameWidth = std::max(nameWidth, run.port.name.size());
    logWidth = std::max(logWidth, logText(run).size());
  }
  // The outcome goes last: its Japanese message is wider than its bytes.
  std::string text =
      padded(texts::cli::kPortHeading, nameWidth) + "  " + texts::cli::kExitHeading + "  " +
      padded(texts::cli::kLinesHeading, 11) + "  " + padded(texts::cli::kTimeHeading, 7) + "  " +
      padded(texts::cli::kLogHeading, logWidth) + "  " + texts::cli::kOutcomeHeading + "\n";
  int failed = 0;
  for (const PortRun& run : runs) {
    char status[8];
    std::snprintf(status, sizeof status, "%4d", run.exitStatus);
    text += padded(run.port.name, nameWidth) + "  " + status + "  " + padded(linesOf(run), 11) +
            "  " + padded(formatClock(run.seconds), 7) + "  " + padded(logText(run), logWidth) +
            "  " + outcomeText(run) + "\n";
    failed += updated(run) ? 0 : 1;
  }
  if (failed == 0) {
    return text + texts::cli::allUpdated(runs.size()) + "\n";
  }
  const auto first =
      std::find_if(runs.begin(), runs.end(), [](const PortRun& run) { return !updated(run); });
  return text + texts::cli::notUpdated(failed, runs.size(), first->exitStatus, first->port.name) +
         "\n";
}

int batchExitStatus(const std::vector<PortRun>& runs) {
  for (const PortRun& run : runs) {
    if (!updated(run)) {
      return run.exitStatus;
    }
  }
  return exitstatus::kUpdated;
}

std::string batchJson(const std::vector<PortRun>& runs) {
  const int status = batchExitStatus(runs);
  std::string first = "null";
  std::string ports;
  for (const PortRun& run : runs) {
    if (first == "null" && !updated(run)) {
      first = jsonString(run.port.name);
    }
    std::string object = run.rawReport;
    if (!run.report) {
      UpdateReport lost;
      lost.outcome = "process-failed";
      lost.exitStatus = run.exitStatus;
      lost.message = outcomeText(run);
      lost.port = run.port.name;
      lost.linesSent = run.status.linesDone;
      lost.linesTotal = run.status.linesTotal;
      lost.seconds = run.seconds;
      lost.log = run.leftLog;
      object = toJson(lost);
    }
    while (!object.empty() && object.back() == '\n') {
      object.pop_back();
    }
    if (run.stoppedSeconds > 0 && object.ends_with('}')) {
      // Spliced in, not parsed and dumped again: the object may hold \udcXX names.
      object.insert(object.size() - 1,
                    ",\"stoppedBySignalSeconds\":" + nlohmann::json(run.stoppedSeconds).dump());
    }
    ports += (ports.empty() ? "" : ",") + object;
  }
  return std::string("{\"outcome\":") + (status == 0 ? "\"updated\"" : "\"failed\"") +
         ",\"exitStatus\":" + std::to_string(status) + ",\"firstFailingPort\":" + first +
         ",\"ports\":[" + ports + "]}\n";
}

}  // namespace kvcli
