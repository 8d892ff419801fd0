#pragma once
// The forms --history prints in: a table for people, CSV for a spreadsheet.

#include <ostream>
#include <string>
#include <vector>

namespace kvcli {

// A row's cells, unescaped.
using HistoryRow = std::vector<std::string>;

// One CSV record, ending in CRLF as RFC 4180 has it.
std::string csvRow(const HistoryRow& row);

// The table's widths come from its first rows, which are held until they
// are known; later rows use them, a longer cell pushing the rest along.
class TableWriter {
 public:
  // `shortened`: the column cut to 12 characters (a SHA-256: enough to tell
  // images apart); -1 for none. A row's cells past the headings are not shown.
  TableWriter(std::ostream& out, HistoryRow headings, int shortened = -1);
  void add(HistoryRow row);
  void finish() { release(); }

 private:
  static constexpr size_t kRowsForWidths = 1000;

  void release();
  void print(const HistoryRow& row);

  std::ostream& m_out;
  size_t m_columns;
  int m_shortened;
  std::vector<HistoryRow> m_held;
  std::vector<size_t> m_widths;
};

}  // namespace kvcli
