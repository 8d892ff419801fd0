// --history --record-db: the same questions as the file's history (one
// table, tests/support/history_fixture.h) put to the same lines forwarded
// to the database, and the same answers.

#include <algorithm>
#include <sstream>

#include "cli/single/history.h"
#include "cli/single/options.h"
#include "recorddb/record_db.h"
#include "testkit/virtual_clock.h"
#include "tests/recorddb/record_db_fixture.h"
#include "tests/support/history_fixture.h"
#include "tests/support/local_zone.h"

namespace kvdbtest {
namespace {

using kvtest::history::QueryCase;

struct Answer {
  int status = -1;
  std::string out;
  std::string err;
};

Answer history(std::vector<std::string_view> args) {
  args.insert(args.begin(), "--history");
  const kvcli::ParsedOptions parsed = kvcli::parseOptions(args);
  if (!parsed.options) {
    return {-1, {}, parsed.error};
  }
  std::ostringstream out, err;
  kvcli::Console console{out, err};
  const int status = kvcli::runHistory(*parsed.options, console);
  return {status, out.str(), err.str()};
}

// The ports of --json's lines, sorted: the database keeps no file order.
std::string ports(const std::string& json) {
  std::vector<std::string> ports;
  for (const auto& line : nlohmann::json::parse(json)) {
    ports.push_back(line["port"]);
  }
  std::sort(ports.begin(), ports.end());
  std::string text;
  for (const std::string& port : ports) {
    text += (text.empty() ? "" : " ") + port;
  }
  return text;
}

using HistoryDb = RecordDbTest;

TEST_F(HistoryDb, AnswersEveryQuestionAsTheFileDoes) {
  const kvtest::LocalZone zone(kvtest::kTokyo);
  kvtest::ScopedVirtualClock clock;
  clock->setCalendarStart(kvtest::history::kTableNow);
  const std::string record = m_dir + "/updates.jsonl";
  appendText(record, kvtest::history::fixture());
  const kv::recorddb::ForwardResult forwarded = kv::recorddb::forwardRecord(
      conninfo(), record, kv::recorddb::Clock::now() + std::chrono::seconds(20));
  // The cut line is not sent, and the database refuses P9, whose start is no time.
  ASSERT_EQ(forwarded.problems.size(), 2u);
  EXPECT_NE(forwarded.problems[0].find("line 9 was refused"), std::string::npos);
  EXPECT_NE(forwarded.problems[1].find("line 10 is damaged"), std::string::npos);

  for (const QueryCase& question : kvtest::history::queryCases()) {
    SCOPED_TRACE(testing::PrintToString(question.args));
    std::vector<std::string_view> fromFile = question.args;
    fromFile.insert(fromFile.end(), {"--record", record, "--json"});
    std::vector<std::string_view> fromDatabase = question.args;
    fromDatabase.insert(fromDatabase.end(), {"--record-db", conninfo(), "--json"});
    const Answer file = history(fromFile);
    const Answer database = history(fromDatabase);
    ASSERT_EQ(database.status, 0) << database.err;
    std::string fileAnswer = ports(file.out);
    fileAnswer.erase(std::min(fileAnswer.find(" P9"), fileAnswer.size()));
    fileAnswer = fileAnswer == "P9" ? "" : fileAnswer;
    EXPECT_EQ(ports(database.out), fileAnswer);
    EXPECT_EQ(database.err, "");
  }
  // The summary too, word for word.
  const Answer file = history({"--summary", "--station", "line3-a", "--record", record});
  const Answer database = history({"--summary", "--station", "line3-a", "--record-db", conninfo()});
  EXPECT_EQ(database.out, file.out);
  EXPECT_NE(database.out.find("line3-a"), std::string::npos) << database.out;
}

TEST_F(HistoryDb, AnAbsentServerIsNamedWithoutItsPassword) {
  const std::string info = "host=" + m_dir + " port=5999 dbname=records password=Sekrit1";
  const Answer answer = history({"--serial", "A50285BI", "--record-db", info});
  EXPECT_EQ(answer.status, 7);
  EXPECT_NE(answer.err.find(m_dir + ":5999/records"), std::string::npos) << answer.err;
  EXPECT_EQ(answer.err.find("Sekrit1"), std::string::npos) << answer.err;
}

}  // namespace
}  // namespace kvdbtest
