#pragma once
// --history: the update record read back, filtered, as a table, JSON or CSV.

#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/run.h"

namespace kvcli {

struct HistoryFilter {
  std::string since;   // kept: lines whose start is not before it
  std::string port;    // kept: lines whose port or device is this
  std::string result;  // kept: lines whose resultName is this
};

struct HistoryRead {
  std::vector<std::string> lines;     // the kept lines, as they are in the file
  std::vector<std::string> warnings;  // "line 7 is damaged and was skipped"
};

// The record's text, line by line: a line that is not a JSON object (cut by a
// power loss, say) is skipped with a warning naming its number.
HistoryRead readHistory(std::string_view text, const HistoryFilter& filter);
std::string formatHistoryTable(const std::vector<std::string>& lines);
std::string formatHistoryCsv(const std::vector<std::string>& lines);

int runHistory(const Options& options, Console& console);

}  // namespace kvcli
