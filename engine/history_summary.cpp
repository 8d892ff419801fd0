/*
 * Counts record lines as boards and adds them up in rows keyed by day and station. A slot's board
 * waits in m_open while a retry may still change its result; close() then moves it into m_rows,
 * whose key order gives the order of the rows.
 */
#include "engine/history_summary.h"

#include <cmath>
#include <cstdio>

#include "platform/local_time.h"

std::string localDay(HistoryQuery::Instant time) {
  const kv::CivilTime local = kv::localCivil(std::chrono::system_clock::to_time_t(time));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.year, local.month, local.day);
  return text;
}

double passRatePercent(const HistorySummaryRow& row) {
  // 2 of 3 gives 666.67, rounded to 667, so 66.7.
  return row.boards == 0 ? 0.0 : std::round(1000.0 * row.passed / row.boards) / 10.0;
}

HistorySummary::HistorySummary(DayOf dayOf) : m_dayOf(dayOf ? std::move(dayOf) : localDay) {}

void HistorySummary::add(const HistoryEntry& entry) {
  const bool passed = entry.resultName == kUpdatedResult;
  if (entry.slot == 0) {
    close({entry.start ? m_dayOf(*entry.start) : std::string(), entry.host, passed});
    return;
  }
  const auto key = std::make_tuple(entry.host, entry.station, entry.slot);
  const auto open = m_open.find(key);
  // Only the result changes, so a board keeps the day of its first try, even past midnight. A
  // retry with no open board starts one.
  if (open != m_open.end() && entry.tryNumber > 1) {
    open->second.passed = passed;  // the same board, tried again
    return;
  }
  if (open != m_open.end()) {
    close(open->second);
  }
  m_open[key] = {entry.start ? m_dayOf(*entry.start) : std::string(), entry.station, passed};
}

std::vector<HistorySummaryRow> HistorySummary::rows() {
  for (const auto& [key, board] : m_open) {
    close(board);
  }
  // Without this a second call would count the same boards again.
  m_open.clear();
  std::vector<HistorySummaryRow> rows;
  for (const auto& [key, row] : m_rows) {
    rows.push_back(row);
  }
  return rows;
}

void HistorySummary::close(const Board& board) {
  HistorySummaryRow& row = m_rows[{board.day, board.station}];
  row.day = board.day;
  row.station = board.station;
  ++row.boards;
  ++(board.passed ? row.passed : row.failed);
}
