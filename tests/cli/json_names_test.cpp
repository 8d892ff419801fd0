// A name that is not UTF-8, or needs escaping, comes out the same way in every
// JSON the programs print or record, and the readers get its bytes back.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "cli/batch/batch.h"
#include "cli/single/history.h"
#include "cli/single/list_ports.h"
#include "cli/single/report.h"
#include "cli/station/station_lines.h"
#include "engine/update_record.h"

namespace kvcli {
namespace {

// The bytes are split by their length as a std::string, so they need not be valid UTF-8. The json
// field includes its surrounding quotes, since it is searched for as it stands in the output.
struct Name {
  const char* what;
  std::string bytes;
  std::string json;  // the JSON string every writer gives for it
};

// A byte that is not UTF-8 becomes a code point of its own, U+10FE00 plus the byte: 0xFF gives
// U+10FEFF, written f4 8f bb bf. The cut sequence holds two bytes of a three-byte character, so it
// gives two code points. A C++ \x escape swallows every hex digit after it, which is why a z and
// not a b follows \x01.
const Name kNames[] = {
    {"plain ASCII", "COM1", "\"COM1\""},
    {"Japanese", "書き込み.mot", "\"書き込み.mot\""},
    {"a lone 0xFF", "a\xff", "\"a\xf4\x8f\xbb\xbf\""},
    {"a cut sequence", "\xe6\x9b", "\"\xf4\x8f\xbb\xa6\xf4\x8f\xba\x9b\""},
    {"a control character", "a\x01z", "\"a\\u0001z\""},
    {"a quote and a backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
};

UpdateReport reportFor(const std::string& name) {
  UpdateReport report;
  report.outcome = "transfer-failed";
  report.exitStatus = 14;
  report.message = "MOTデータ送信エラー";
  report.image = name;
  report.port = name;
  report.warnings = {name};
  return report;
}

UpdateRecordEntry entryFor(const std::string& name) {
  UpdateRecordEntry entry;
  entry.program = "kvuploader-cli";
  entry.port = name;
  entry.image = name;
  entry.resultName = "transfer-failed";
  return entry;
}

// With reported false, the run has neither a report nor its raw text, only the port and exit
// status, so the name can reach the JSON through the port alone. With it true, rawReport must stay
// the JSON of the same report.
PortRun runFor(const std::string& name, bool reported) {
  PortRun run;
  run.port = {name, "KVuploader_Log.txt"};
  run.exitStatus = 14;
  if (reported) {
    run.report = reportFor(name);
    run.rawReport = toJson(*run.report);
  }
  return run;
}

struct Writer {
  const char* what;
  std::function<std::string(const std::string& name)> write;
  std::vector<const char*> keys;  // each holds the name
};

// The keys are those whose value must be the name; a new writer needs a row here to be held to the
// same encoding.
const Writer kWriters[] = {
    {"--json", [](const std::string& name) { return toJson(reportFor(name)); }, {"image", "port"}},
    {"batch",
     [](const std::string& name) { return batchJson({runFor(name, true)}); },
     {"firstFailingPort", "image", "port"}},
    {"batch, a process without its object",
     [](const std::string& name) { return batchJson({runFor(name, false)}); },
     {"firstFailingPort", "port"}},
    {"station",
     [](const std::string& name) {
       return stationTryJson(toJson(reportFor(name)), 14, 0, {name, 1, 1, name});
     },
     {"image", "station", "port"}},
    {"record",
     [](const std::string& name) { return recordLine(entryFor(name)); },
     {"port", "image"}},
    {"--history --json",
     [](const std::string& name) {
       // The filter is the raw name, while the line holds its encoded form. The line is found only
       // if the reader turns the name back into the same bytes.
       HistoryQuery query;
       query.port = name;
       const HistoryRead read = readHistory(recordLine(entryFor(name)), query);
       // Anything but one line gives an empty string, which is not JSON, so the test fails at
       // accept().
       return read.lines.size() == 1 ? read.lines.front() : std::string();
     },
     {"port", "image"}},
    {"--list-ports --json",
     [](const std::string& name) {
       kv::SerialDevice device;
       device.devicePath = name;
       device.product = name;
       device.byId = {name};
       return formatPortListJson({device}, {{name, name, ""}});
     },
     {"device", "product", "name", "entry"}},
};

TEST(JsonNames, EveryWriterGivesTheSameEncoding) {
  for (const Name& name : kNames) {
    for (const Writer& writer : kWriters) {
      const std::string out = writer.write(name.bytes);
      SCOPED_TRACE(std::string(writer.what) + ", " + name.what + ": " + out);
      // Every reader takes it, the strict ones too.
      EXPECT_TRUE(nlohmann::json::accept(out));
      for (const char* key : writer.keys) {
        // The text is searched rather than parsed, so the exact encoding is compared and not just
        // its meaning. It also fixes the form "key":value without a space; one match at any depth
        // is enough.
        EXPECT_NE(out.find("\"" + std::string(key) + "\":" + name.json), std::string::npos) << key;
      }
    }
  }
}

TEST(JsonNames, ReadersGetTheBytesBack) {
  for (const Name& name : kNames) {
    SCOPED_TRACE(name.what);
    // The batch parent, from a process's line.
    const std::optional<UpdateReport> back = parseReport(toJson(reportFor(name.bytes)));
    // The lines below dereference the result, so the test must stop here if parsing failed.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->image, name.bytes);
    EXPECT_EQ(back->port, name.bytes);
    EXPECT_EQ(back->warnings, std::vector<std::string>{name.bytes});
    // --history: a port named by its bytes finds its line, in every form.
    const std::string line = recordLine(entryFor(name.bytes));
    std::vector<HistoryRow> rows;
    std::string_view text = line;
    // The callback hands out at most size bytes and drops them from the front of text, so it
    // returns 0 once the line is used up. The view points into line, which must outlive the scan.
    BoundedLines lines(
        [&text](char* buffer, size_t size) {
          const size_t n = std::min(size, text.size());
          std::copy_n(text.data(), n, buffer);
          text.remove_prefix(n);
          return n;
        },
        kMaxRecordLine);
    HistoryQuery query;
    query.port = name.bytes;
    scanHistory(lines, query,
                {true, false,
                 [&rows](std::string_view, const HistoryRow& row, const HistoryEntry&) {
                   rows.push_back(row);
                 },
                 [](size_t) {}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][2], name.bytes);  // the port column
  }
}

}  // namespace
}  // namespace kvcli
