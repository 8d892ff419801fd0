#pragma once
// --history's filters on the command line: which options they are, and the
// query each builds (a time that is no time, or a result that is no result,
// is a usage error rather than an empty table).

#include <string>
#include <string_view>

#include "cli/single/options.h"

namespace kvcli {

enum class HistoryOptionKind {
  Since,
  Until,
  Result,
  Failed,
  Station,
  Slot,
  Serial,
  Sha256,
  Host,
  Summary,
  Csv
};

struct HistoryOption {
  const char* name;
  bool takesValue;
  HistoryOptionKind kind;
};

// The filter `arg` is ("--since", "--since=..."); none when it is no filter.
// `historyLine`: --history is on the line, so a bare --station is the filter
// and not the production station.
const HistoryOption* findHistoryOption(std::string_view arg, bool historyLine);
// Puts the option's value into options.history; why it cannot when it cannot.
std::string applyHistoryOption(const HistoryOption& option, const std::string& value,
                               Options& options);
// The rules between the filters, once all are read. Empty when they hold.
std::string finishHistoryQuery(const Options& options);

}  // namespace kvcli
