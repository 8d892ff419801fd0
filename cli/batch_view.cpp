// What the batch shows: a line per port while they run, the table at the
// end, and the JSON of the whole.

#include <algorithm>
#include <cstdio>

#include "cli/batch.h"
#include "cli/console.h"
#include "cli/progress.h"

namespace kvcli {

namespace {

constexpr size_t kStateWidth = 23;  // "waiting for the verdict"

std::string padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

bool updated(const PortRun& run) {
  return run.exitStatus == exitstatus::kUpdated;
}

std::string linesOf(const PortRun& run) {
  const int32_t done = run.report ? run.report->linesSent : run.status.linesDone;
  const int32_t total = run.report ? run.report->linesTotal : run.status.linesTotal;
  return std::to_string(done) + "/" + std::to_string(total);
}

// The message and the detail, for a process that ended without its object too.
std::string outcomeText(const PortRun& run) {
  if (!run.report) {
    const std::string status = "(exit status " + std::to_string(run.exitStatus) + ")";
    return run.signal != 0 ? "the update process was ended by " + signalName(run.signal) + " " +
                                 status + "; the device needs a new update"
                           : "the update process ended without a result " + status;
  }
  return run.report->detail.empty() ? run.report->message
                                    : run.report->message + " - " + run.report->detail;
}

std::string logText(const PortRun& run) {
  if ((run.report && run.report->log) || (!run.report && run.leftLog)) {
    return run.port.logPath;
  }
  return updated(run) ? "removed" : "-";
}

}  // namespace

std::string formatPortLine(const PortRun& run, size_t nameWidth, int width, uint64_t imageBytes) {
  const std::string head = padded(run.port.name, nameWidth) + "  " +
                           padded(stateLabel(run.status.state), kStateWidth) + "  ";
  const int room = width - static_cast<int>(head.size());
  if (room <= 4) {
    return head.substr(0, static_cast<size_t>(std::max(0, width)));
  }
  const auto fits = [&](const std::string& text) { return static_cast<int>(text.size()) <= room; };
  if (run.exitStatus >= 0) {
    // Ended: no pace and no time left any more, the lines and the time it took.
    const std::string lines = linesOf(run) + " lines";
    const std::string figures = lines + "  " + formatClock(run.seconds);
    return head + (fits(figures) ? figures : fits(lines) ? lines : std::string());
  }
  if (run.status.linesTotal == 0) {
    // Still greeting the device: nothing counted yet, so no percent to show.
    const std::string elapsed = formatClock(run.seconds) + " elapsed";
    return head + (fits(elapsed) ? elapsed : std::string());
  }
  const ProgressSample sample{run.status.linesDone, run.status.linesTotal, run.seconds, imageBytes};
  return head + formatProgressLine(sample, room);
}

std::string formatStateChange(const PortRun& run) {
  std::string line = run.port.name + ": " + stateLabel(run.status.state);
  if (run.status.linesTotal > 0) {
    line += " (" + linesOf(run) + " lines)";
  }
  return line;
}

std::string formatSummary(const std::vector<PortRun>& runs) {
  size_t nameWidth = 4;
  size_t logWidth = 3;
  for (const PortRun& run : runs) {
    nameWidth = std::max(nameWidth, run.port.name.size());
    logWidth = std::max(logWidth, logText(run).size());
  }
  // The outcome goes last: its Japanese message is wider than its bytes.
  std::string text = padded("port", nameWidth) + "  exit  " + padded("lines", 11) + "  " +
                     padded("time", 7) + "  " + padded("log", logWidth) + "  outcome\n";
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
    return text + "all " + std::to_string(runs.size()) + " ports updated\n";
  }
  const auto first =
      std::find_if(runs.begin(), runs.end(), [](const PortRun& run) { return !updated(run); });
  return text + std::to_string(failed) + " of " + std::to_string(runs.size()) +
         " ports not updated; exit status " + std::to_string(first->exitStatus) + " from " +
         first->port.name + ", the first of them\n";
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
    ports += (ports.empty() ? "" : ",") + object;
  }
  return std::string("{\"outcome\":") + (status == 0 ? "\"updated\"" : "\"failed\"") +
         ",\"exitStatus\":" + std::to_string(status) + ",\"firstFailingPort\":" + first +
         ",\"ports\":[" + ports + "]}\n";
}

}  // namespace kvcli
