#pragma once
// --history --summary in the three forms the history prints.

#include <ostream>
#include <vector>

#include "cli/single/options.h"
#include "engine/history_summary.h"

namespace kvcli {

void printSummary(const std::vector<HistorySummaryRow>& rows, const Options& options,
                  std::ostream& out);

}  // namespace kvcli
