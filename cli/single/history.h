#pragma once
// --history: the update record read back, filtered, as a table, JSON or CSV,
// or summed up per station and day. The record is read as a stream, one
// bounded line at a time: a record of any size is printed in the same memory.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/single/bounded_lines.h"
#include "cli/single/history_table.h"
#include "cli/single/options.h"
#include "cli/single/run.h"
#include "engine/history_query.h"
#include "engine/history_summary.h"

namespace kvcli {

// Longer than any line the program writes (a path is at most a few KiB); a
// longer line is damaged.
inline constexpr size_t kMaxRecordLine = 64 * 1024;

// The CSV's columns, by the record's field names: the first ten are the
// table's, in the order they have always had.
std::vector<std::string> historyCsvHeadings();

struct HistorySink {
  bool wantsRows = true;  // false: the lines alone will do (the JSON form)
  // A kept line; `row` is empty unless rows are wanted, and so is `entry`
  // when the query is for every line.
  std::function<void(std::string_view line, const HistoryRow& row, const HistoryEntry& entry)> kept;
  // A line that is not a JSON object (cut by a power loss, say) or is too long.
  std::function<void(size_t number)> damaged;
};

void scanHistory(BoundedLines& lines, const HistoryQuery& query, const HistorySink& sink);

// The same over a text held whole, for tests and small records.
struct HistoryRead {
  std::vector<std::string> lines;          // the kept lines, as they are in the file
  std::vector<std::string> warnings;       // "line 7 is damaged and was skipped"
  std::vector<HistorySummaryRow> summary;  // with query.summary
};
HistoryRead readHistory(std::string_view text, const HistoryQuery& query);

// A table cell: control characters (a name may hold any byte) shown as
// escapes, so that a record cannot move the cursor or clear the terminal.
std::string escapedCell(std::string_view text);

int runHistory(const Options& options, Console& console);

}  // namespace kvcli
