#pragma once
// The record in figures: per station and day, how many boards, how many
// passed. A board is one try, or a station slot's tries in a row (try 2 after
// try 1...); it passed when its last try updated it.

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/history_query.h"

struct HistorySummaryRow {
  std::string day;      // "2026-12-18", local time; empty for a line without a start
  std::string station;  // the station's name; the host's for an update outside a station
  int boards = 0;
  int passed = 0;
  int failed = 0;
};

// Percent, to one decimal as the station's footer shows it.
double passRatePercent(const HistorySummaryRow& row);

class HistorySummary {
 public:
  using DayOf = std::function<std::string(HistoryQuery::Instant)>;
  // `dayOf`: the day a start falls on; the local one when not given.
  explicit HistorySummary(DayOf dayOf = {});
  // A kept line, in the record's order.
  void add(const HistoryEntry& entry);
  // By day, then station. Ends the boards still open.
  std::vector<HistorySummaryRow> rows();

 private:
  struct Board {
    std::string day;
    std::string station;
    bool passed = false;
  };
  void close(const Board& board);

  DayOf m_dayOf;
  // The board each slot is on, by host, station and slot.
  std::map<std::tuple<std::string, std::string, int>, Board> m_open;
  std::map<std::pair<std::string, std::string>, HistorySummaryRow> m_rows;
};

// The local day of `time`: "2026-12-18".
std::string localDay(HistoryQuery::Instant time);
