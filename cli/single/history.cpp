/*
 * Streams the update record through BoundedLines, drops what the filter excludes and writes the
 * rest as an aligned table, CSV or a JSON array. scanHistory() does the common work: it classifies
 * each line, fills one reused row and calls the sink, which leads to the console for runHistory()
 * and to vectors for readHistory(). Only the table holds rows back, so TableWriter::finish() must
 * follow the scan or a short record would print nothing.
 */
#include "cli/single/history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>

#include "cli/single/report.h"
#include "cli/terminal/text_width.h"
#include "platform/files.h"
#include "platform/record_file.h"
#include "texts/cli.h"

namespace kvcli {

namespace {

using json = nlohmann::json;

// The columns of the table and of the CSV, by the record's field names.
constexpr const char* kColumns[] = {"start",     "host",      "port",    "device", "resultName",
                                    "linesSent", "lineCount", "seconds", "image",  "sha256"};
// Indexes into a row, so the order must match the start of kColumns; the columns after these are
// not filtered on and need no name.
enum Column { kStart, kHost, kPort, kDevice, kResultName };
constexpr size_t kColumnCount = std::size(kColumns);

// A missing or null field becomes an empty cell. Strings come without quotes, floats with one
// decimal (12.34 gives "12.3"), and anything else as its JSON text.
std::string field(const json& entry, const char* name) {
  const auto it = entry.find(name);
  if (it == entry.end() || it->is_null()) {
    return {};
  }
  if (it->is_string()) {
    return it->get<std::string>();
  }
  if (it->is_number_float()) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", it->get<double>());
    return text;
  }
  return it->dump();
}

// An empty filter field lets everything through. The start is compared as text, so since must be
// written in the record's own form; a since that is a prefix of a start sorts before it and keeps
// the line.
bool kept(const HistoryRow& row, const HistoryFilter& filter) {
  return (filter.since.empty() || row[kStart] >= filter.since) &&
         (filter.port.empty() || row[kPort] == filter.port || row[kDevice] == filter.port) &&
         (filter.result.empty() || row[kResultName] == filter.result);
}

bool unfiltered(const HistoryFilter& filter) {
  return filter.since.empty() && filter.port.empty() && filter.result.empty();
}

// The JSON form without a filter needs no columns: the line need only be an
// object, which is told without building it, unless it may be a station's
// line for the end of a board's cycle (not an update).
enum class LineKind { Damaged, Update, Other };

// The line must not be empty, as front() is read; scanHistory() skips empty ones. The search for
// "event" is only a quick test: a hit inside some value leads to the full parse, which looks at
// the top-level keys.
LineKind kindOf(std::string_view line, HistoryRow& row, bool wantsRows) {
  if (!wantsRows && line.find("\"event\"") == std::string_view::npos) {
    return line.front() == '{' && json::accept(line) ? LineKind::Update : LineKind::Damaged;
  }
  // The false turns exceptions off: a broken line gives a discarded value, which is no object and
  // so counts as damaged.
  const json entry = json::parse(line, nullptr, false);
  if (!entry.is_object()) {
    return LineKind::Damaged;
  }
  if (entry.contains("event")) {
    return LineKind::Other;
  }
  // Every column is written, empty or not, so nothing of the previous line stays in the reused
  // row.
  for (size_t i = 0; i < kColumnCount; ++i) {
    row[i] = field(entry, kColumns[i]);
  }
  return LineKind::Update;
}

// Quotes only where a comma, quote or line break calls for it, doubling inner quotes: a"b becomes
// "a""b".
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

std::string csvRow(const HistoryRow& row) {
  std::string text;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) {
      text += ',';
    }
    text += csvField(row[i]);
  }
  return text + "\r\n";  // as RFC 4180 has it
}

// The table's widths come from its first rows, which are held until they
// are known; later rows use them, a longer cell pushing the rest along.
class TableWriter {
 public:
  // The headings go in as the first held row, so they count towards the widths and are printed
  // first.
  explicit TableWriter(std::ostream& out) : m_out(out) {
    add({std::begin(texts::cli::kHistoryHeadings), std::end(texts::cli::kHistoryHeadings)});
  }
  // Cells are escaped before they are measured, because an escape is wider than the byte it
  // replaces. The shortening relies on sha256 being the last column.
  void add(HistoryRow row) {
    for (std::string& cell : row) {
      cell = escapedCell(cell);
    }
    row.back() = row.back().substr(0, 12);  // enough to tell images apart
    if (m_widths.empty()) {
      m_held.push_back(std::move(row));
      // The headings take one place, so the widths are fixed once 1000 records are held.
      if (m_held.size() > kRowsForWidths) {
        release();
      }
    } else {
      print(row);
    }
  }
  void finish() { release(); }

 private:
  static constexpr size_t kRowsForWidths = 1000;

  // Filling m_widths is what switches add() from holding to printing. A later finish() finds
  // nothing held and does nothing.
  void release() {
    if (m_held.empty()) {
      return;
    }
    m_widths.assign(kColumnCount, 0);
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
  void print(const HistoryRow& row) {
    std::string out;
    for (size_t i = 0; i < row.size(); ++i) {
      out += row[i];
      if (i + 1 < row.size()) {
        // Taking the larger of width and cell keeps the unsigned subtraction from wrapping. With a
        // width of 8, a cell of 5 gets 3 + 2 spaces and a cell of 10 gets just 2.
        out += std::string(std::max(m_widths[i], columnsOf(row[i])) - columnsOf(row[i]) + 2, ' ');
      }
    }
    m_out << out << '\n';
  }

  std::ostream& m_out;
  std::vector<HistoryRow> m_held;
  std::vector<size_t> m_widths;
};

}  // namespace

std::string escapedCell(std::string_view text) {
  std::string cell;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // C1 controls are two bytes in UTF-8: C2 80 to C2 9F.
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    // Other bytes from 0x80 up pass unchanged, which leaves UTF-8 names readable. ESC becomes
    // \x1B, and the pair C2 9B becomes \x9B.
    if (byte < 0x20 || byte == 0x7F || c1) {
      char escape[8];
      // For a C1 control the index moves on to the second byte here, so the pair gives one escape
      // and is not looked at again.
      std::snprintf(escape, sizeof escape, "\\x%02X",
                    c1 ? static_cast<unsigned char>(text[++i]) : byte);
      cell += escape;
    } else {
      cell += text[i];
    }
  }
  return cell;
}

void scanHistory(BoundedLines& lines, const HistoryFilter& filter, const HistorySink& sink) {
  // A filter needs the columns even when the sink does not.
  const bool wantsRows = sink.wantsRows || !unfiltered(filter);
  HistoryRow row(kColumnCount);
  std::string_view line;
  bool tooLong = false;
  while (lines.next(line, tooLong)) {
    // A line that is too long also comes back empty, so the flag must be tested too or its warning
    // would be lost.
    if (line.empty() && !tooLong) {
      continue;
    }
    const LineKind kind = tooLong ? LineKind::Damaged : kindOf(line, row, wantsRows);
    if (kind == LineKind::Damaged) {
      sink.damaged(lines.number());
    } else if (kind == LineKind::Update && (!wantsRows || kept(row, filter))) {
      // Without wantsRows the row was never filled, so such a sink must use the line alone. The
      // line is a view into the reader's buffer and must be copied to be kept.
      sink.kept(line, row);
    }
  }
}

HistoryRead readHistory(std::string_view text, const HistoryFilter& filter) {
  BoundedLines lines(
      [&text](char* buffer, size_t size) {
        // Each call takes its bytes off the front of the local view; once it is empty, n is 0,
        // which BoundedLines takes as the end.
        const size_t n = std::min(size, text.size());
        std::memcpy(buffer, text.data(), n);
        text.remove_prefix(n);
        return n;
      },
      kMaxRecordLine);
  HistoryRead read;
  scanHistory(
      lines, filter,
      {false, [&read](std::string_view line, const HistoryRow&) { read.lines.emplace_back(line); },
       [&read](size_t number) { read.warnings.push_back(texts::cli::damagedRecordLine(number)); }});
  return read;
}

namespace {

// Writes the kept lines in the form asked for as they come.
HistorySink printingSink(const Options& options, Console& console, TableWriter& table, bool& first,
                         const std::string& path) {
  // The functions refer to the caller's console, table and first flag, which must outlive the
  // scan; the path is copied.
  HistorySink sink;
  sink.wantsRows = !options.json;
  sink.damaged = [&console, path](size_t number) {
    console.err << texts::cli::warningAbout(path, texts::cli::damagedRecordLine(number)) << '\n';
  };
  if (options.json) {
    sink.kept = [&console, &first](std::string_view line, const HistoryRow&) {
      // The comma goes before each line but the first, so the array is valid without knowing which
      // line is last.
      console.out << (first ? "" : ",\n") << line;
      first = false;
    };
  } else if (options.csv) {
    sink.kept = [&console](std::string_view, const HistoryRow& row) { console.out << csvRow(row); };
  } else {
    sink.kept = [&table](std::string_view, const HistoryRow& row) { table.add(row); };
  }
  return sink;
}

}  // namespace

int runHistory(const Options& options, Console& console) {
  const std::string path =
      options.recordPath.empty() ? kv::defaultRecordPath() : options.recordPath;
  // A plain file only: /dev/zero would never end, a FIFO would wait for ever.
  std::string why;
  std::FILE* file = kv::openRegularForReading(path, why);
  if (!file) {
    console.err << texts::cli::cannotReadRecord(path, why) << '\n';
    return exitstatus::kNoImage;
  }
  BoundedLines lines(
      [file](char* buffer, size_t size) { return std::fread(buffer, 1, size, file); },
      kMaxRecordLine);
  TableWriter table(console.out);
  bool first = true;
  if (options.json) {
    console.out << '[';
  } else if (options.csv) {
    console.out << csvRow({std::begin(kColumns), std::end(kColumns)});
  }
  scanHistory(lines, {options.since, options.historyPort, options.historyResult},
              printingSink(options, console, table, first, path));
  // fread gives 0 at the end and on an error alike, so the scan cannot tell them apart; the
  // stream's flag must be read before fclose.
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  // The output is completed even after a read error, so the rows read so far are shown and the
  // JSON array is closed; the exit status tells of the failure.
  if (options.json) {
    console.out << "]\n";
  } else if (!options.csv) {
    table.finish();
  }
  if (readFailed) {
    console.err << texts::cli::cannotReadRecord(path, std::strerror(EIO)) << '\n';
    return exitstatus::kNoImage;
  }
  return 0;
}

}  // namespace kvcli
