/*
 * Writes counts per day and station to a stream as JSON, CSV or an aligned table, with JSON tested
 * first and the table as the fallback. CSV and table share one function that turns a row into text
 * cells, so their columns keep the same order. JSON takes its values straight from the row,
 * without that step.
 */
#include "cli/single/history_summary_view.h"
#include "platform/json_text.h"

#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>

#include "cli/single/history_table.h"
#include "texts/cli.h"

namespace kvcli {

namespace {

// One decimal: 66.666 becomes "66.7". snprintf cuts at the buffer's size instead of writing past
// it.
std::string percent(const HistorySummaryRow& row) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", passRatePercent(row));
  return text;
}

HistoryRow cellsOf(const HistorySummaryRow& row) {
  return {row.day,
          row.station,
          std::to_string(row.boards),
          std::to_string(row.passed),
          std::to_string(row.failed),
          percent(row)};
}

}  // namespace

void printSummary(const std::vector<HistorySummaryRow>& rows, const Options& options,
                  std::ostream& out) {
  if (options.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const HistorySummaryRow& row : rows) {
      list.push_back({{"day", row.day},
                      {"station", row.station},
                      {"boards", row.boards},
                      {"passed", row.passed},
                      {"failed", row.failed},
                      {"passRate", passRatePercent(row)}});
    }
    out << kv::dumpJson(list) << '\n';
  } else if (options.csv) {
    out << csvRow({"day", "station", "boards", "passed", "failed", "passRate"});
    for (const HistorySummaryRow& row : rows) {
      out << csvRow(cellsOf(row));
    }
  } else {
    TableWriter table(out, {std::begin(texts::cli::kHistorySummaryHeadings),
                            std::end(texts::cli::kHistorySummaryHeadings)});
    for (const HistorySummaryRow& row : rows) {
      // The percent sign is for the table alone. It goes on the last cell, so the rate must stay
      // last in cellsOf.
      HistoryRow cells = cellsOf(row);
      cells.back() += '%';
      table.add(std::move(cells));
    }
    table.finish();
  }
}

}  // namespace kvcli
