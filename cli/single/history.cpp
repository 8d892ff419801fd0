#include "cli/single/history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>

#include "cli/single/history_summary_view.h"
#include "cli/single/report.h"
#include "platform/files.h"
#include "platform/json_text.h"
#include "platform/record_file.h"
#include "recorddb/record_db.h"
#include "texts/cli.h"
#include "texts/record_db.h"

namespace kvcli {

namespace {

using json = nlohmann::json;

// The columns of the CSV, by the record's field names; the table shows the
// first ten. Columns came later after them, so that a script that reads the
// old ones by their place still works.
struct Column {
  const char* name;
  bool inIdentity = false;  // a field of the adapter's "identity"
};
constexpr Column kColumns[] = {{"start"},
                               {"host"},
                               {"port"},
                               {"device"},
                               {"resultName"},
                               {"linesSent"},
                               {"lineCount"},
                               {"seconds"},
                               {"image"},
                               {"sha256"},
                               {"end"},
                               {"station"},
                               {"slot"},
                               {"try"},
                               {"user"},
                               {"serialNumber", true},
                               {"vendorId", true},
                               {"productId", true},
                               {"location", true},
                               {"header"},
                               {"result"},
                               {"failingLine"},
                               {"message"},
                               {"error"},
                               {"stopSignal"},
                               {"log"},
                               {"cause"},
                               {"id"},
                               {"program"},
                               {"version"}};
constexpr size_t kColumnCount = std::size(kColumns);
constexpr size_t kTableColumnCount = std::size(texts::cli::kHistoryHeadings);
constexpr int kSha256Column = 9;

std::string field(const json& entry, const char* name) {
  const auto it = entry.find(name);
  if (it == entry.end() || it->is_null()) {
    return {};
  }
  if (it->is_string()) {
    return kv::jsonBytes(it->get<std::string>());  // a name's own bytes, to show and to match
  }
  if (it->is_number_float()) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", it->get<double>());
    return text;
  }
  return it->dump();
}

void fillRow(const json& entry, size_t columns, HistoryRow& row) {
  static const json kNone = json::object();
  const auto identity = entry.find("identity");
  const json& device = identity != entry.end() && identity->is_object() ? *identity : kNone;
  row.resize(columns);
  for (size_t i = 0; i < columns; ++i) {
    row[i] = field(kColumns[i].inIdentity ? device : entry, kColumns[i].name);
  }
}

bool asksForEverything(const HistoryQuery& q) {
  return !q.since && !q.until && q.results.empty() && !q.failedOnly && q.port.empty() &&
         q.station.empty() && q.slot == 0 && q.serial.empty() && q.sha256Prefix.empty() &&
         q.host.empty() && !q.summary;
}

// The JSON form of every line needs no columns: the line need only be an
// object, which is told without building it, unless it may be a station's
// line for the end of a board's cycle (not an update).
enum class LineKind { Damaged, Kept, Other };

struct LineReader {
  const HistoryQuery& query;
  bool wantsRows;
  size_t columns;
  bool everything;
  HistoryRow row;
  HistoryEntry entry;

  LineKind read(std::string_view line) {
    if (everything && !wantsRows && line.find("\"event\"") == std::string_view::npos) {
      return line.front() == '{' && json::accept(line) ? LineKind::Kept : LineKind::Damaged;
    }
    const json object = json::parse(line, nullptr, false);
    if (!object.is_object()) {
      return LineKind::Damaged;
    }
    if (object.contains("event")) {
      return LineKind::Other;
    }
    if (!everything) {
      entry = historyEntryOf(object);
      if (!matches(query, entry)) {
        return LineKind::Other;
      }
    }
    if (wantsRows) {
      fillRow(object, columns, row);
    }
    return LineKind::Kept;
  }
};

}  // namespace

std::vector<std::string> historyCsvHeadings() {
  std::vector<std::string> headings;
  for (const Column& column : kColumns) {
    headings.emplace_back(column.name);
  }
  return headings;
}

std::string escapedCell(std::string_view text) {
  std::string cell;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // C1 controls are two bytes in UTF-8: C2 80 to C2 9F.
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (byte < 0x20 || byte == 0x7F || c1) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X",
                    c1 ? static_cast<unsigned char>(text[++i]) : byte);
      cell += escape;
    } else {
      cell += text[i];
    }
  }
  return cell;
}

void scanHistory(BoundedLines& lines, const HistoryQuery& query, const HistorySink& sink) {
  LineReader reader{query,
                    sink.wantsRows,
                    sink.tableColumnsOnly ? kTableColumnCount : kColumnCount,
                    asksForEverything(query),
                    {},
                    {}};
  std::string_view line;
  bool tooLong = false;
  while (lines.next(line, tooLong)) {
    if (line.empty() && !tooLong) {
      continue;
    }
    const LineKind kind = tooLong ? LineKind::Damaged : reader.read(line);
    if (kind == LineKind::Damaged) {
      sink.damaged(lines.number());
    } else if (kind == LineKind::Kept) {
      sink.kept(line, reader.row, reader.entry);
    }
  }
}

namespace {

// The lines of a text held whole; `text` is what is left of it.
BoundedLines::Source readingFrom(std::string_view& text) {
  return [&text](char* buffer, size_t size) {
    const size_t n = std::min(size, text.size());
    std::memcpy(buffer, text.data(), n);
    text.remove_prefix(n);
    return n;
  };
}

}  // namespace

HistoryRead readHistory(std::string_view text, const HistoryQuery& query) {
  BoundedLines lines(readingFrom(text), kMaxRecordLine);
  HistoryRead read;
  HistorySummary summary;
  HistorySink sink;
  sink.wantsRows = false;
  sink.kept = [&](std::string_view line, const HistoryRow&, const HistoryEntry& entry) {
    read.lines.emplace_back(line);
    summary.add(entry);
  };
  sink.damaged = [&read](size_t number) {
    read.warnings.push_back(texts::cli::damagedRecordLine(number));
  };
  scanHistory(lines, query, sink);
  if (query.summary) {
    read.summary = summary.rows();
  }
  return read;
}

namespace {

// Writes the kept lines in the form asked for as they come.
HistorySink printingSink(const Options& options, Console& console, TableWriter& table, bool& first,
                         const std::string& path) {
  HistorySink sink;
  sink.wantsRows = !options.json;
  sink.damaged = [&console, path](size_t number) {
    console.err << texts::cli::warningAbout(path, texts::cli::damagedRecordLine(number)) << '\n';
  };
  if (options.json) {
    sink.kept = [&console, &first](std::string_view line, const HistoryRow&, const HistoryEntry&) {
      console.out << (first ? "" : ",\n") << line;
      first = false;
    };
  } else if (options.csv) {
    sink.kept = [&console](std::string_view, const HistoryRow& row, const HistoryEntry&) {
      console.out << csvRow(row);
    };
  } else {
    sink.tableColumnsOnly = true;
    sink.kept = [&table](std::string_view, const HistoryRow& row, const HistoryEntry&) {
      table.add(row);
    };
  }
  return sink;
}

HistorySink summingSink(HistorySummary& summary, Console& console, const std::string& path) {
  HistorySink sink;
  sink.wantsRows = false;
  sink.damaged = [&console, path](size_t number) {
    console.err << texts::cli::warningAbout(path, texts::cli::damagedRecordLine(number)) << '\n';
  };
  sink.kept = [&summary](std::string_view, const HistoryRow&, const HistoryEntry& entry) {
    summary.add(entry);
  };
  return sink;
}

// The lines in the form asked for, from the first to the last.
void printLines(BoundedLines& lines, const Options& options, Console& console,
                const std::string& path) {
  TableWriter table(
      console.out,
      {std::begin(texts::cli::kHistoryHeadings), std::end(texts::cli::kHistoryHeadings)},
      kSha256Column);
  bool first = true;
  if (options.json) {
    console.out << '[';
  } else if (options.csv) {
    console.out << csvRow(historyCsvHeadings());
  }
  scanHistory(lines, options.history, printingSink(options, console, table, first, path));
  if (options.json) {
    console.out << "]\n";
  } else if (!options.csv) {
    table.finish();
  }
}

}  // namespace

namespace {

// The lines (or their summary) printed; `source` names the record in warnings.
void answerHistory(BoundedLines& lines, const Options& options, Console& console,
                   const std::string& source) {
  if (options.history.summary) {
    HistorySummary summary;
    scanHistory(lines, options.history, summingSink(summary, console, source));
    printSummary(summary.rows(), options, console.out);
  } else {
    printLines(lines, options, console, source);
  }
}

// The same answer from the database: its lines put through the same scan as
// the file's, named by the server in any warning.
int runDatabaseHistory(const Options& options, Console& console) {
  if (!kv::recorddb::available()) {
    console.err << texts::cli::kErrorPrefix << texts::recorddb::kNoDatabaseInThisBuild << '\n';
    return exitstatus::kUsage;
  }
  const kv::recorddb::HistoryAnswer answer = kv::recorddb::historyLines(
      options.recordDb, options.history, kv::recorddb::Clock::time_point::max());
  if (!answer.error.empty()) {
    console.err << texts::cli::kErrorPrefix << answer.error << '\n';
    return exitstatus::kRecordNotForwarded;
  }
  std::string text;
  for (const std::string& line : answer.lines) {
    text += line + "\n";
  }
  std::string_view rest = text;
  BoundedLines lines(readingFrom(rest), kMaxRecordLine);
  answerHistory(lines, options, console, kv::recorddb::serverName(options.recordDb));
  return 0;
}

}  // namespace

int runHistory(const Options& options, Console& console) {
  if (!options.recordDb.empty()) {
    return runDatabaseHistory(options, console);
  }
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
  answerHistory(lines, options, console, path);
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  if (readFailed) {
    console.err << texts::cli::cannotReadRecord(path, std::strerror(EIO)) << '\n';
    return exitstatus::kNoImage;
  }
  return 0;
}

}  // namespace kvcli
