// The record forwarded to a real PostgreSQL server by the updater and the
// station as boards are flashed, the server going away part-way.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "testkit/postgres_server.h"
#include "tests/e2e/e2e_fixture.h"

namespace kve2e {
namespace {

using json = nlohmann::json;

// Runs the updater or a station as a child process against simulated boards, and compares the rows
// that reach PostgreSQL with the local record.jsonl, which is taken as the truth. Each test gets a
// database of its own on one shared server, so a test that stops the server has to start it again.
// A station goes on running while its lines are forwarded, so those tests poll the record first
// and then the database. Sending it SIGINT ends it, and only then are the two sets of updates
// compared as sorted text.
class RecordDb : public E2eTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so without a usable server no database is made and the test
    // body does not run.
    if (!server().missing().empty()) {
      GTEST_SKIP() << server().missing();
    }
    E2eTest::SetUp();
    // The counter is raised here and only read on the next line, so both hold the same name: the
    // first test gets e2e_1 twice. Swapping the two lines would point sql() at another database
    // than the one the program writes to.
    m_conninfo = server().freshDatabase("e2e_" + std::to_string(++s_databases));
    m_database = "e2e_" + std::to_string(s_databases);
    std::filesystem::create_directory(path("logs"));
  }
  static kvtest::PostgresServer& server() { return kvtest::PostgresServer::shared(); }
  const std::string& conninfo() const { return m_conninfo; }
  // The answer comes back as plain text, with fields parted by "|", so two counts of three read
  // "3|3" and a true boolean reads "t".
  std::string sql(const std::string& statement) const {
    return server().query(statement, m_database);
  }
  // Polls until `statement` answers `wanted`; false after 20 s.
  bool awaitSql(const std::string& statement, const std::string& wanted) const {
    for (int i = 0; i < 400; ++i) {
      if (sql(statement) == wanted) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  }
  std::vector<json> recordLines() const {
    std::vector<json> lines;
    std::istringstream text(readFile(path("record.jsonl")));
    for (std::string line; std::getline(text, line);) {
      lines.push_back(json::parse(line));
    }
    return lines;
  }
  // Polls for up to 30 s (600 times 50 ms), reading the whole record again each time. Lines of
  // updates have no "event" key, so value() gives "" for them and they count for nothing.
  bool awaitCycleEnds(size_t count) const {
    for (int i = 0; i < 600; ++i) {
      size_t ends = 0;
      for (const json& line : recordLines()) {
        ends += line.value("event", "") == "cycle-end" ? 1 : 0;
      }
      if (ends >= count) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  }
  // The ids and start times of the record's updates, as the database should hold them.
  std::string recordedUpdates() const {
    std::vector<std::string> rows;
    for (const json& line : recordLines()) {
      // An update is told from a station event by having no "event" key. Without this test a cycle
      // end would add a row that kv_updates does not hold.
      if (!line.contains("event")) {
        rows.push_back(line["id"].get<std::string>() + "|" + line["start"].get<std::string>());
      }
    }
    // The record is in the order of writing, which differs from run to run with two slots; sorting
    // brings it in line with the ORDER BY of storedUpdates.
    std::sort(rows.begin(), rows.end());
    std::string text;
    for (const std::string& row : rows) {
      text += (text.empty() ? "" : "\n") + row;
    }
    return text;
  }
  // The time is turned to UTC and written with milliseconds and a Z, the form the record uses, so
  // the two texts can be compared without parsing either.
  std::string storedUpdates() const {
    return sql(
        "SELECT id || '|' || to_char(start_time AT TIME ZONE 'UTC', "
        "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') FROM kv_updates ORDER BY 1");
  }

  std::string m_database;
  std::string m_conninfo;
  // Shared by the tests of one process, so that no two of them get the same database name.
  static inline int s_databases = 0;
};

TEST_F(RecordDb, AStationOfTwoSlotsForwardsEveryLine) {
  const std::string image = makeImage(40);
  ChildSetup setup = cliSetup(
      {"--station", "--record", "record.jsonl", "--log-dir", "logs", "--json", "--station-name",
       "bench-1", "--record-db", conninfo(), "--port", "COM1", "--port", "COM2", image},
      "station");
  ChildProcess station;
  ASSERT_TRUE(station.start(setup));
  startDevice({"--exit-after-reset"}, "COM1");
  startDevice({"--exit-after-reset"}, "COM2");
  ASSERT_TRUE(awaitCycleEnds(2)) << readFile(setup.stderrPath);
  // The line in the local record does not mean that the row is already stored, so the database is
  // polled on its own.
  EXPECT_TRUE(awaitSql("SELECT count(*) FROM kv_cycle_ends", "2")) << readFile(setup.stderrPath);
  EXPECT_TRUE(awaitSql("SELECT count(*) FROM kv_updates", "2"));
  station.signal(SIGINT);
  // 130 is the usual status for an end by SIGINT, 128 + 2.
  EXPECT_EQ(station.wait(milliseconds(30'000)), 130) << readFile(setup.stderrPath);
  EXPECT_EQ(storedUpdates(), recordedUpdates());
  // Ordered by slot, since either board may finish first.
  EXPECT_EQ(sql("SELECT string_agg(station || ':' || slot || ':' || result_name, ',' ORDER BY "
                "slot) FROM kv_updates"),
            "bench-1:1:updated,bench-1:2:updated");
}

TEST_F(RecordDb, TheServerStoppedWhileBoardsAreFlashedLosesAndDoublesNothing) {
  const std::string image = makeImage(40);
  ChildSetup setup = cliSetup({"--station", "--record", "record.jsonl", "--log-dir", "logs",
                               "--json", "--record-db", conninfo(), "--port", "COM1", image},
                              "station");
  ChildProcess station;
  ASSERT_TRUE(station.start(setup));
  startDevice({"--exit-after-reset"}, "COM1");
  ASSERT_TRUE(awaitCycleEnds(1));
  // The first board must be stored before the server stops; otherwise its lines would wait too and
  // the count of 4 below would not hold.
  ASSERT_TRUE(awaitSql("SELECT count(*) FROM kv_cycle_ends", "1"));
  ASSERT_TRUE(server().stop());
  for (int board = 2; board <= 3; ++board) {
    startDevice({"--exit-after-reset"}, "COM1");
    // The boards share COM1, so each cycle has to end before the next board is started. The count
    // is over the whole record: 2 after the second board, 3 after the third.
    ASSERT_TRUE(awaitCycleEnds(board)) << readFile(setup.stderrPath);
  }
  // The station says what waits (two boards: an update and a cycle end each).
  bool toldWaiting = false;
  for (int i = 0; i < 100 && !toldWaiting; ++i) {
    toldWaiting = readFile(setup.stdoutPath).find("\"event\":\"record-waiting\",\"lines\":4") !=
                  std::string::npos;
    std::this_thread::sleep_for(milliseconds(50));
  }
  EXPECT_TRUE(toldWaiting) << readFile(setup.stdoutPath);
  ASSERT_TRUE(server().start());
  // Both counts are needed: a lost cycle end would give 2|2, a doubled one 4|3.
  EXPECT_TRUE(awaitSql("SELECT count(*), count(DISTINCT id) FROM kv_cycle_ends", "3|3"))
      << readFile(setup.stderrPath);
  station.signal(SIGINT);
  EXPECT_EQ(station.wait(milliseconds(30'000)), 130);
  EXPECT_EQ(sql("SELECT count(*) = count(DISTINCT id) FROM kv_updates"), "t");
  EXPECT_EQ(storedUpdates(), recordedUpdates()) << "every board once, at its own time";
  EXPECT_NE(readFile(setup.stderrPath).find("cannot be used"), std::string::npos)
      << "the outage was told";
}

TEST_F(RecordDb, AnUpdateForwardsBeforeItExitsAndKeepsItsStatusWhenTheServerIsAway) {
  const std::string image = makeImage(20);
  startDevice({"--exit-after-reset"});
  const CliRun sent = runCli(
      {"--quiet", "--port", "COM1", "--record", "record.jsonl", "--record-db", conninfo(), image});
  EXPECT_EQ(sent.status, 0) << sent.err;
  // No polling here: runCli has returned, so the updater has ended and its row must already be
  // there.
  EXPECT_EQ(sql("SELECT count(*) FROM kv_updates"), "1");
  EXPECT_EQ(sent.err.find("warning"), std::string::npos) << sent.err;

  ASSERT_TRUE(server().stop());
  startDevice({"--exit-after-reset"});
  const CliRun away = runCli(
      {"--quiet", "--port", "COM1", "--record", "record.jsonl", "--record-db", conninfo(), image});
  // Started again before the results are checked, because the next run and the queries need the
  // server.
  ASSERT_TRUE(server().start());
  EXPECT_EQ(away.status, 0) << "the update's own status";
  // One line, where a station has two for each board: a single update writes no cycle end.
  EXPECT_NE(away.err.find("1 line of the record wait for the database"), std::string::npos)
      << away.err;
  // The next run takes it along.
  startDevice({"--exit-after-reset"});
  EXPECT_EQ(runCli({"--quiet", "--port", "COM1", "--record", "record.jsonl", "--record-db",
                    conninfo(), image})
                .status,
            0);
  // Three runs, three rows: the first, the one that waited and the last. Comparing start times
  // also shows that the late row kept the time of its update, not that of its forwarding.
  EXPECT_EQ(storedUpdates(), recordedUpdates());
}

}  // namespace
}  // namespace kve2e
