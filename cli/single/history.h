#pragma once
// --history: the update record read back, filtered, as a table, JSON or CSV.
// The record is read as a stream, one bounded line at a time: a record of any
// size is printed in the same memory.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/single/bounded_lines.h"
#include "cli/single/options.h"
#include "cli/single/run.h"

namespace kvcli {

// Longer than any line the program writes (a path is at most a few KiB); a
// longer line is damaged.
inline constexpr size_t kMaxRecordLine = 64 * 1024;

struct HistoryFilter {
  std::string since;   // kept: lines whose start is not before it
  std::string port;    // kept: lines whose port or device is this
  std::string result;  // kept: lines whose resultName is this
};

// A kept line's columns, as the table and the CSV show them (unescaped).
using HistoryRow = std::vector<std::string>;

struct HistorySink {
  bool wantsRows = true;  // false: the lines alone will do (the JSON form)
  std::function<void(std::string_view line, const HistoryRow& row)> kept;
  // A line that is not a JSON object (cut by a power loss, say) or is too long.
  std::function<void(size_t number)> damaged;
};

void scanHistory(BoundedLines& lines, const HistoryFilter& filter, const HistorySink& sink);

// The same over a text held whole, for tests and small records.
struct HistoryRead {
  std::vector<std::string> lines;     // the kept lines, as they are in the file
  std::vector<std::string> warnings;  // "line 7 is damaged and was skipped"
};
HistoryRead readHistory(std::string_view text, const HistoryFilter& filter);

// A table cell: control characters (a name may hold any byte) shown as
// escapes, so that a record cannot move the cursor or clear the terminal.
std::string escapedCell(std::string_view text);

int runHistory(const Options& options, Console& console);

}  // namespace kvcli
