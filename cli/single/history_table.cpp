/*
 * Formats rows of text cells as CSV records or as an aligned table. The table holds its first rows
 * to measure the columns, then prints them, and later rows go straight out. A short table is still
 * held after its last add(), so finish() has to follow or nothing appears.
 */
#include "cli/single/history_table.h"

#include <algorithm>

#include "cli/single/history.h"
#include "cli/terminal/text_width.h"

namespace kvcli {

namespace {

std::string csvField(const std::string& text) {
  // A cell with none of these characters goes out bare; a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return quoted + "\"";
}

}  // namespace

std::string csvRow(const HistoryRow& row) {
  std::string text;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) {
      text += ',';
    }
    text += csvField(row[i]);
  }
  return text + "\r\n";
}

TableWriter::TableWriter(std::ostream& out, HistoryRow headings, int shortened)
    : m_out(out), m_columns(headings.size()), m_shortened(-1) {
  // m_shortened is still -1 here, so the heading of the shortened column is not cut.
  add(std::move(headings));
  m_shortened = shortened;
}

void TableWriter::add(HistoryRow row) {
  row.resize(m_columns);
  for (std::string& cell : row) {
    cell = escapedCell(cell);
  }
  if (m_shortened >= 0) {
    row[m_shortened] = row[m_shortened].substr(0, 12);
  }
  if (m_widths.empty()) {
    m_held.push_back(std::move(row));
    if (m_held.size() > kRowsForWidths) {
      release();
    }
  } else {
    print(row);
  }
}

void TableWriter::release() {
  if (m_held.empty()) {
    return;
  }
  m_widths.assign(m_columns, 0);
  for (const HistoryRow& row : m_held) {
    for (size_t i = 0; i < row.size(); ++i) {
      m_widths[i] = std::max(m_widths[i], columnsOf(row[i]));
    }
  }
  for (const HistoryRow& row : m_held) {
    print(row);
  }
  m_held.clear();
}

void TableWriter::print(const HistoryRow& row) {
  std::string out;
  for (size_t i = 0; i < row.size(); ++i) {
    out += row[i];
    if (i + 1 < row.size()) {
      // Width 8 and a cell of 5 give 3 + 2 spaces. The max keeps the unsigned subtraction from
      // wrapping for a wider cell.
      out += std::string(std::max(m_widths[i], columnsOf(row[i])) - columnsOf(row[i]) + 2, ' ');
    }
  }
  m_out << out << '\n';
}

}  // namespace kvcli
