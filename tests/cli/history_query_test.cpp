// --history's questions, from the command line to the lines that answer them:
// one small record of two days, two stations and single updates, read in
// Tokyo's time and New York's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/single/history.h"
#include "cli/single/options.h"
#include "testkit/virtual_clock.h"
#include "tests/support/history_fixture.h"
#include "tests/support/local_zone.h"

namespace kvcli {
namespace {

using json = nlohmann::json;

using kvtest::history::fixture;
using kvtest::history::QueryCase;

// The class adds nothing of its own; the cases come from queryCases(). gtest names the
// instantiated suite Filters/HistoryQueries, so the plain TEST under HistoryQueries further down
// does not clash with it.
class HistoryQueries : public testing::TestWithParam<QueryCase> {};

// Joins the ports of the kept lines with blanks, in their order, so one comparison checks both
// which lines were kept and their sequence. A line that is not JSON or has no port string makes
// the parser throw, which fails the test.
std::string keptPorts(const HistoryRead& read) {
  std::string ports;
  for (const std::string& line : read.lines) {
    ports += (ports.empty() ? "" : " ") + json::parse(line)["port"].get<std::string>();
  }
  return ports;
}

TEST_P(HistoryQueries, KeepTheLinesThatAnswerThem) {
  // Zone and clock are set before the arguments are parsed: a word such as today means an instant
  // only with both known.
  const kvtest::LocalZone zone(kvtest::kTokyo);
  kvtest::ScopedVirtualClock clock;
  clock->setCalendarStart(1'797'562'800);  // 2026-12-18T03:00:00Z, noon in Tokyo
  std::vector<std::string_view> args = {"--history"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const ParsedOptions parsed = parseOptions(args);
  ASSERT_TRUE(parsed.options) << parsed.error;
  const HistoryRead read = readHistory(fixture(), parsed.options->history);
  EXPECT_EQ(keptPorts(read), GetParam().kept);
  EXPECT_EQ(read.warnings,
            std::vector<std::string>({"line 10 of the record is damaged and was skipped"}));
}

INSTANTIATE_TEST_SUITE_P(Filters, HistoryQueries, testing::ValuesIn(kvtest::history::queryCases()));

TEST(HistoryQueries, ReadInAnotherZoneTheSameWordsAreOtherInstants) {
  const kvtest::LocalZone zone(kvtest::kNewYork);
  kvtest::ScopedVirtualClock clock;
  clock->setCalendarStart(1'797'562'800);  // 2026-12-17 22:00 in New York
  // For this clock today begins at 2026-12-17T05:00Z in New York, but at 2026-12-17T15:00Z in
  // Tokyo. The end, 22:37 in New York, is 2026-12-18T03:37Z, or 12:37 in Tokyo.
  const std::vector<std::string_view> args = {"--history", "--since", "today", "--until",
                                              "2026-12-17 22:37"};
  const ParsedOptions parsed = parseOptions(args);
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(keptPorts(readHistory(fixture(), parsed.options->history)), "P1 P2 P8");
}

TEST(HistoryQueries, TyposAndNonTimesAreUsageErrorsNamingWhatIsAccepted) {
  // Each pair holds the filters and the pieces of text their error must contain. 12:38 and 12:37
  // are both good times; only their order is refused. 2ba5g fails for its g, which is no hex
  // digit.
  const std::pair<std::vector<std::string_view>, std::vector<std::string_view>> cases[] = {
      {{"--since", "2026-13-45"}, {"--since takes a date or a time, not 2026-13-45", "yesterday"}},
      {{"--until", "12:37pm"}, {"--until takes a date or a time", "not 12:37pm"}},
      {{"--since", "tomorrow"}, {"2026-12-18T12:37:05", "Z, +09:00"}},
      {{"--result", "transfer-failure"},
       {"--result takes the name of a result", "transfer-failed", "process-ended",
        "not transfer-failure"}},
      {{"--slot", "0"}, {"--slot takes a whole number from 1 to 999, not 0"}},
      {{"--slot", "two"}, {"--slot takes a whole number"}},
      {{"--sha256", "2ba5g"}, {"--sha256 takes the beginning of a SHA-256", "not 2ba5g"}},
      {{"--sha256",
        std::string_view("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")},
       {"1 to 64 digits"}},
      {{"--since", "12:38", "--until", "12:37"}, {"--until names a time before"}},
      {{"--station"}, {"--station needs a value"}},
      {{"--failed=yes"}, {"unknown option --failed=yes"}},
  };
  for (const auto& [filters, words] : cases) {
    std::vector<std::string_view> args = {"--history"};
    args.insert(args.end(), filters.begin(), filters.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const ParsedOptions parsed = parseOptions(args);
    ASSERT_FALSE(parsed.options);
    for (const std::string_view word : words) {
      EXPECT_NE(parsed.error.find(word), std::string::npos) << parsed.error;
    }
  }
  // Without --history the filters are refused, and --station is the station.
  const std::vector<std::string_view> update = {"--failed", "--port", "COM1", "a.mot"};
  EXPECT_NE(parseOptions(update).error.find("belong to --history"), std::string::npos);
  // Outside --history the option takes no value, so --port right behind it is read as the next
  // option. With --history a bare --station is refused above for lacking its value.
  const std::vector<std::string_view> station = {"--station", "--port", "COM1", "a.mot"};
  EXPECT_TRUE(parseOptions(station).options);
}

// Old scripts read the CSV's first ten columns by their place; what people
// filter by comes after them, under the record's names.
TEST(HistoryCsv, KeepsTheOldColumnsFirstAndAddsWhatPeopleFilterBy) {
  const std::string path = testing::TempDir() + "history_query_test.jsonl";
  {
    // The inner block closes the file, so all of it is written before runHistory opens it by path.
    std::ofstream file(path, std::ios::binary);
    file << fixture();
  }
  Options options;
  options.mode = Mode::History;
  options.recordPath = path;
  options.csv = true;
  options.history.slot = 2;
  std::ostringstream out, err;
  Console console{out, err};
  EXPECT_EQ(runHistory(options, console), 0);
  std::remove(path.c_str());
  std::istringstream lines(out.str());
  std::string headings, row, rest;
  std::getline(lines, headings);
  std::getline(lines, row);
  std::getline(lines, rest);
  // The 79 characters are the ten old headings and end, the first of the new ones. The closing
  // comma makes sure that the eleventh heading is end in full and does not merely begin so.
  EXPECT_EQ(headings.substr(0, 79),
            "start,host,port,device,resultName,linesSent,lineCount,seconds,image,sha256,end,");
  // Counts cells from 0 and returns the last piece read: port has index 2, so three pieces are
  // read. It splits at every comma and knows no quotes, so it suits only rows whose cells contain
  // no comma; the comma count below checks that.
  const auto cell = [&](const std::string& line, size_t at) {
    std::istringstream cells(line);
    std::string value;
    for (size_t i = 0; i <= at; ++i) {
      std::getline(cells, value, ',');
    }
    return value;
  };
  const std::vector<std::string> names = historyCsvHeadings();
  const auto column = [&](const char* name) {
    return cell(row, std::find(names.begin(), names.end(), name) - names.begin());
  };
  EXPECT_EQ(column("port"), "P4");
  EXPECT_EQ(column("station"), "line3-a");
  EXPECT_EQ(column("slot"), "2");
  EXPECT_EQ(column("try"), "1");
  EXPECT_EQ(column("serialNumber"), "A50285BI");
  EXPECT_EQ(column("vendorId"), "0403");
  EXPECT_EQ(std::count(row.begin(), row.end(), ','), std::ptrdiff_t(names.size() - 1)) << row;
  EXPECT_EQ(rest, "");  // the one line of slot 2
  // The warning goes to err, so out holds nothing but CSV, and the status is still 0.
  EXPECT_NE(err.str().find("line 10 of the record is damaged"), std::string::npos) << err.str();
}

TEST(HistorySummary, CountsBoardsPerStationAndLocalDay) {
  const kvtest::LocalZone zone(kvtest::kTokyo);
  HistoryQuery query;
  query.summary = true;
  const HistoryRead read = readHistory(fixture(), query);
  // line3-a: P2 then P3 are one board (its retry passed), P4 one, P5 one.
  // Outside a station each update is a board of its host. A start that is
  // no time counts under no day.
  const std::vector<std::tuple<std::string, std::string, int, int, int, double>> expected = {
      {"", "vm", 1, 0, 1, 0.0},
      {"2026-12-17", "vm", 1, 0, 1, 0.0},
      {"2026-12-18", "line3-a", 3, 2, 1, 66.7},
      {"2026-12-18", "vm", 1, 1, 0, 100.0},
      {"2026-12-19", "line3-b", 1, 1, 0, 100.0}};
  // The rates are compared exactly, so passRatePercent must round to one decimal: 2 of 3 boards
  // are 66.66..., given as 66.7. The order of the rows counts too: by day, then station, the empty
  // day first.
  std::vector<std::tuple<std::string, std::string, int, int, int, double>> got;
  for (const HistorySummaryRow& row : read.summary) {
    got.emplace_back(row.day, row.station, row.boards, row.passed, row.failed,
                     passRatePercent(row));
  }
  EXPECT_EQ(got, expected);
  // The filter works before boards are counted: P3's passing retry is dropped, so P2's failed try
  // becomes a failed board beside the one already counted, 1 + 1 = 2.
  query.failedOnly = true;
  query.station = "line3-a";
  ASSERT_EQ(readHistory(fixture(), query).summary.size(), 1u);
  EXPECT_EQ(readHistory(fixture(), query).summary[0].failed, 2);  // each failed try, kept alone
}

}  // namespace
}  // namespace kvcli
