#pragma once
// Several devices at once: a process of this program per port (the engine
// updates one device per process), their states on one screen, and one
// summary at the end.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/single/report.h"
#include "cli/single/run.h"
#include "cli/single/status_lines.h"
#include "cli/supervision/port_plan.h"

namespace kvcli {

// Where one port stands, and how it ended.
struct PortRun {
  BatchPort port;
  PortStatus status;
  double seconds = 0;
  std::optional<UpdateReport> report;  // the process's --json object, once ended
  std::string rawReport;               // that object as it printed it
  int exitStatus = -1;                 // -1 while it runs
  std::vector<std::string> notes;      // other lines it printed
  int signal = 0;                      // the signal that ended the process, if one did
  // The log of a process that ended without its object (killed), when there is one.
  std::optional<std::string> leftLog;
  double sendingFrom = -1;  // `seconds` when its lines began to go out; -1 before
  std::chrono::system_clock::time_point startedAt = {};
  // Since when (in `seconds`) a signal has held the process stopped (SIGSTOP); -1 while it runs.
  double stoppedSince = -1;
  double stoppedSeconds = 0;  // in all, those stops that have ended
};

// One line per port on a terminal, at most `width` columns:
// "COM3  sending   45% [####----]      3686/8192  00:27 elapsed  00:33 left  10.9 KiB/s".
// `nameWidth` is the longest name of the batch, which the name's column takes
// when there is room; a longer name loses its middle. The time left and the
// rate come once the port has been sending for a while.
std::string formatPortLine(const PortRun& run, size_t nameWidth, int width, uint64_t imageBytes);
// The live lines for a terminal of `width` columns and `rows` rows: a line
// per port, each a column short of the width, and a row short of the height
// in all, so that drawing them never wraps or scrolls. Ports that do not fit
// are counted on the last port line ("+ 5 more: 3 sending, 2 done"); a
// `hint` not empty goes below, when there is room.
std::vector<std::string> formatBatchScreen(const std::vector<PortRun>& runs, int width, int rows,
                                           uint64_t imageBytes, const std::string& hint);
// Without a terminal, a line per change: "COM3: sending (0/402 lines)".
std::string formatStateChange(const PortRun& run);
// The table at the end and the line that says how the batch went.
std::string formatSummary(const std::vector<PortRun>& runs);
// 0 when every port was updated, else the status of the first that was not.
int batchExitStatus(const std::vector<PortRun>& runs);
std::string batchJson(const std::vector<PortRun>& runs);

int runBatch(const Options& options, Console& console);

}  // namespace kvcli
