/*
 * Both ends of the talk with a port's process: the arguments it is started with, and the splitting
 * of its output into lines. `pending` belongs to the caller and carries an unfinished line from
 * one read to the next, so each child needs its own.
 */
#include "cli/supervision/child_lines.h"

#include "cli/single/report.h"

namespace kvcli {

// The statuses of a child that a signal ended or that never ran are ours.
static_assert(kv::kChildSignalBase == exitstatus::kSignalBase);
static_assert(kv::kChildNotStarted == exitstatus::kWorkerNotStarted);

std::vector<std::string> childArguments(const Options& options, const std::string& port,
                                        const std::string& log,
                                        const std::vector<std::string>& extra) {
  std::vector<std::string> args{"--port", port, "--log", log, "--json", "--status-lines"};
  args.insert(args.end(), extra.begin(), extra.end());
  // noRecord wins over a path; with neither, the child gets no record argument.
  if (options.noRecord) {
    args.push_back("--no-record");
  } else if (!options.recordPath.empty()) {
    args.insert(args.end(), {"--record", options.recordPath});
  }
  // "--" ends the options, so an image named "-x.s19" is still taken as a file.
  args.insert(args.end(), {"--", options.image});
  return args;
}

bool readChildLines(ChildProcesses& children, size_t i, std::string& pending,
                    const std::function<void(const std::string& line)>& onLine) {
  if (!children.read(i, pending)) {
    return false;
  }
  for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
    const size_t length = end > 0 && pending[end - 1] == '\r' ? end - 1 : end;
    const std::string line = pending.substr(0, length);
    // Erased before the callback runs: "a\r\nb" hands over "a" and keeps "b".
    pending.erase(0, end + 1);
    onLine(line);
  }
  return true;
}

}  // namespace kvcli
