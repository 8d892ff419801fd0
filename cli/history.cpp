/*
 * Reads an update record, a text with one JSON object to a line, and prints the entries that pass
 * the filters as a table, CSV or a JSON array. runHistory loads the whole file, readHistory picks
 * the lines, and the formatters parse the picked lines a second time. That second parse throws on
 * bad JSON, so the formatters must be given only lines that readHistory has kept. Warnings go to
 * the error stream and leave the output to the entries alone.
 */
#include "cli/history.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/report.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "texts/cli.h"

namespace kvcli {

namespace {

using json = nlohmann::ordered_json;

// The columns of the table and of the CSV, by the record's field names.
constexpr const char* kColumns[] = {"start",     "host",      "port",    "device", "resultName",
                                    "linesSent", "lineCount", "seconds", "image",  "sha256"};

// A missing field and a null both become empty text, so the filters and the columns need no case
// of their own for them.
std::string field(const json& entry, const char* name) {
  const auto it = entry.find(name);
  if (it == entry.end() || it->is_null()) {
    return {};
  }
  if (it->is_string()) {
    return it->get<std::string>();
  }
  // Fractions are cut to one decimal, 12.34 to 12.3; whole numbers and booleans go through dump()
  // below, so 300 stays 300.
  if (it->is_number_float()) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", it->get<double>());
    return text;
  }
  return it->dump();
}

// An empty filter lets everything pass. `since` is compared as text, so a shorter value that
// begins a start time sorts before it and keeps it; an entry without a start fails any `since`.
bool kept(const json& entry, const HistoryFilter& filter) {
  return (filter.since.empty() || field(entry, "start") >= filter.since) &&
         (filter.port.empty() || field(entry, "port") == filter.port ||
          field(entry, "device") == filter.port) &&
         (filter.result.empty() || field(entry, "resultName") == filter.result);
}

// Only text with a comma, a quote or a line break is quoted, and quotes inside are doubled: a"b
// becomes "a""b".
std::string csvField(const std::string& text) {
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

HistoryRead readHistory(std::string_view text, const HistoryFilter& filter) {
  HistoryRead read;
  // Blank lines are counted too, so the number in a warning is the line's number in the file.
  for (size_t number = 1; !text.empty(); ++number) {
    // Without a newline find gives npos, the largest size_t, and min turns that into the rest of
    // the text.
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // The last line may have no newline to step over; remove_prefix past the end would be
    // undefined.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty()) {
      continue;
    }
    // With exceptions off, bad JSON gives a discarded value, which is no object and so gets the
    // warning below.
    const json entry = json::parse(line, nullptr, false);
    if (!entry.is_object()) {
      read.warnings.push_back(texts::cli::damagedRecordLine(number));
      continue;
    }
    // A station's line for the end of a board's cycle is not an update.
    if (!entry.contains("event") && kept(entry, filter)) {
      // The line is kept as it was read, not dumped again, so that --json shows the record's own
      // text.
      read.lines.emplace_back(line);
    }
  }
  return read;
}

std::string formatHistoryTable(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> rows{
      {std::begin(texts::cli::kHistoryHeadings), std::end(texts::cli::kHistoryHeadings)}};
  for (const std::string& line : lines) {
    const json entry = json::parse(line);
    std::vector<std::string> row;
    for (const char* column : kColumns) {
      row.push_back(field(entry, column));
    }
    row.back() = row.back().substr(0, 12);  // enough to tell images apart
    rows.push_back(std::move(row));
  }
  // Sized by the headings, so these must be at least as many as kColumns, or a row would index
  // past the end.
  std::vector<size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  std::string text;
  for (const auto& row : rows) {
    std::string out;
    for (size_t i = 0; i < row.size(); ++i) {
      // Two blanks part the columns; the last cell gets no padding, so no line ends in blanks.
      out += row[i] + (i + 1 < row.size() ? std::string(widths[i] - row[i].size() + 2, ' ') : "");
    }
    text += out + "\n";
  }
  return text;
}

std::string formatHistoryCsv(const std::vector<std::string>& lines) {
  std::string text;
  for (const char* column : kColumns) {
    if (!text.empty()) {
      text += ',';
    }
    text += column;
  }
  text += "\r\n";
  for (const std::string& line : lines) {
    const json entry = json::parse(line);
    std::string row;
    for (const char* column : kColumns) {
      // An empty first field leaves `row` empty, so the first column is told by its place in
      // kColumns and not by row.empty().
      if (column != kColumns[0]) {
        row += ',';
      }
      row += csvField(field(entry, column));
    }
    text += row + "\r\n";  // as RFC 4180 has it
  }
  return text;
}

int runHistory(const Options& options, Console& console) {
  const std::string path =
      options.recordPath.empty() ? kv::defaultRecordPath() : options.recordPath;
  std::ifstream file(kv::fsPath(path), std::ios::binary);
  if (!file) {
    console.err << texts::cli::cannotReadRecord(path) << '\n';
    return exitstatus::kNoImage;
  }
  std::ostringstream text;
  text << file.rdbuf();
  const HistoryRead read =
      readHistory(text.str(), {options.since, options.historyPort, options.historyResult});
  for (const std::string& warning : read.warnings) {
    console.err << texts::cli::warningAbout(path, warning) << '\n';
  }
  if (options.json) {
    std::string array = "[";
    for (const std::string& line : read.lines) {
      // A size above 1 means that something already follows the bracket; with no lines the result
      // is [].
      array += (array.size() > 1 ? ",\n" : "") + line;
    }
    console.out << array << "]\n";
  } else {
    console.out << (options.csv ? formatHistoryCsv(read.lines) : formatHistoryTable(read.lines));
  }
  return 0;
}

}  // namespace kvcli
