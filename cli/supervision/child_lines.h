#pragma once
// What the process of one port prints, as a batch or a station reads it:
// with --status-lines, "status ..." lines, then its --json object on a line
// of its own; any other line is a note.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/single/options.h"
#include "platform/child_processes.h"

namespace kvcli {

using kv::ChildProcesses;

// How often the loop looks at its processes; the screen's redraw period too.
inline constexpr int kPollMs = 100;

// The arguments of the process that updates `port` with its log at `log`:
// --json and --status-lines, then `extra`, the record as `options` say, and
// the image.
std::vector<std::string> childArguments(const Options& options, const std::string& port,
                                        const std::string& log,
                                        const std::vector<std::string>& extra);

// Reads what child `i` printed onto `pending` and hands each whole line to
// `onLine` without its line end (LF, or CR LF from a Windows process, which
// writes its stdout in text mode). False once the process has ended and all
// it printed has been read; `pending` then holds its last line if that had
// no line end.
bool readChildLines(ChildProcesses& children, size_t i, std::string& pending,
                    const std::function<void(const std::string& line)>& onLine);

// Whether `line` is the process's --json object.
inline bool isReportLine(std::string_view line) {
  return !line.empty() && line[0] == '{';
}

}  // namespace kvcli
