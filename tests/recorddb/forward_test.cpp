// The record forwarded to a real PostgreSQL server: every line once, in
// order, through the server's absence, a refused line skipped for good,
// several forwarders at once, and the bounded waits for an absent server.

#include <chrono>
#include <thread>
#include <vector>

#include "cli/single/options.h"
#include "cli/single/record_forwarding.h"
#include "recorddb/record_db.h"
#include "testkit/virtual_clock.h"
#include "tests/recorddb/record_db_fixture.h"

namespace kvdbtest {
namespace {

namespace rdb = kv::recorddb;

rdb::ForwardResult forward(const std::string& conninfo, const std::string& record,
                           bool fromStart = false) {
  return rdb::forwardRecord(conninfo, record, rdb::Clock::now() + std::chrono::seconds(20),
                            fromStart);
}

using Forward = RecordDbTest;

TEST_F(Forward, EveryLineGoesOnceWithItsSearchableColumns) {
  const std::string record = m_dir + "/updates.jsonl";
  std::vector<std::string> ids;
  for (int n = 0; n < 1203; ++n) {  // more than two batches
    const ordered_json line = updateLine(n, n == 7 ? "SER-7" : "A50285BI");
    ids.push_back(line["id"]);
    append(record, line);
  }
  append(record, cycleEndLine(2));
  rdb::ForwardResult first = forward(conninfo(), record);
  EXPECT_TRUE(first.finished) << first.error;
  EXPECT_EQ(first.sent, 1204u);
  EXPECT_EQ(first.left.lines, 0u);
  EXPECT_EQ(sql("SELECT count(*), count(DISTINCT id) FROM kv_updates"), "1203|1203");
  EXPECT_EQ(sql("SELECT count(*) FROM kv_cycle_ends WHERE passed AND slot = 2"), "1");
  EXPECT_EQ(
      sql("SELECT id, to_char(start_time AT TIME ZONE 'UTC', 'HH24:MI:SS.MS'), station, "
          "slot, try, usb_vendor, usb_product, usb_location, header, result_name, "
          "lines_sent, seconds, line->>'host' FROM kv_updates WHERE usb_serial = 'SER-7'"),
      ids[7] + "|12:00:07.250|bench-1|2|1|0403|6001|1-1.4|KQ-2.4|updated|1200|41.5|line3-pc1");

  // Nothing new: nothing sent. The whole file again: the database has it all.
  EXPECT_EQ(forward(conninfo(), record).sent, 0u);
  const rdb::ForwardResult again = forward(conninfo(), record, true);
  EXPECT_EQ(again.sent, 0u);
  EXPECT_EQ(again.alreadyThere, 1204u);
  EXPECT_EQ(sql("SELECT count(*) FROM kv_updates"), "1203");
}

TEST_F(Forward, LinesWaitWhileTheServerIsAwayAndGoOnceWhenItIsBack) {
  const std::string record = m_dir + "/updates.jsonl";
  for (int n = 0; n < 3; ++n) {
    append(record, updateLine(n));
  }
  ASSERT_TRUE(forward(conninfo(), record).finished);
  ASSERT_TRUE(server().stop());
  for (int n = 3; n < 6; ++n) {
    append(record, updateLine(n));
  }
  const rdb::ForwardResult away = forward(conninfo(), record);
  const bool started = server().start();
  ASSERT_TRUE(started);
  EXPECT_FALSE(away.finished);
  EXPECT_NE(away.error.find("cannot be used"), std::string::npos) << away.error;
  EXPECT_EQ(away.left.lines, 3u);
  EXPECT_EQ(away.left.since, "2026-12-18T12:00:03.250Z") << "the oldest waiting line's time";

  const rdb::ForwardResult back = forward(conninfo(), record);
  EXPECT_TRUE(back.finished) << back.error;
  EXPECT_EQ(back.sent, 3u);
  EXPECT_EQ(sql("SELECT count(*), count(DISTINCT id) FROM kv_updates"), "6|6");
  EXPECT_EQ(sql("SELECT string_agg(to_char(start_time AT TIME ZONE 'UTC', 'SS'), ',' "
                "ORDER BY start_time) FROM kv_updates"),
            "00,01,02,03,04,05")
      << "the boards' own times, not the forwarding's";
}

TEST_F(Forward, ALineRefusedForWhatItHoldsIsReportedAndSkippedForGood) {
  const std::string record = m_dir + "/updates.jsonl";
  append(record, updateLine(0));
  ordered_json bad = updateLine(1);
  bad["start"] = "2026-13-45T99:00:00Z";  // no such time
  append(record, bad);
  append(record, updateLine(2));
  const rdb::ForwardResult result = forward(conninfo(), record);
  EXPECT_TRUE(result.finished) << result.error;
  EXPECT_EQ(result.sent, 2u);
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_NE(result.problems[0].find("line 2 was refused"), std::string::npos) << result.problems[0];
  EXPECT_NE(result.problems[0].find(record), std::string::npos);
  // Not tried again: the next pass has nothing to say.
  const rdb::ForwardResult next = forward(conninfo(), record);
  EXPECT_TRUE(next.problems.empty());
  EXPECT_EQ(sql("SELECT count(*) FROM kv_updates"), "2");
}

TEST_F(Forward, TablesNewerThanTheProgramAreRefusedWithoutWritingToThem) {
  const std::string record = m_dir + "/updates.jsonl";
  append(record, updateLine(0));
  ASSERT_TRUE(forward(conninfo(), record).finished);
  sql("INSERT INTO kv_schema_version (version) VALUES (2)");
  append(record, updateLine(1));
  const rdb::ForwardResult result = forward(conninfo(), record);
  EXPECT_FALSE(result.finished);
  EXPECT_NE(result.error.find("tables of version 2, newer than this program knows (1)"),
            std::string::npos)
      << result.error;
  EXPECT_EQ(result.left.lines, 1u);
  EXPECT_EQ(sql("SELECT count(*) FROM kv_updates"), "1");
}

// As the README gives each station its rights: insert, and read the version
// and the ids (which ON CONFLICT (id) looks at), nothing else.
TEST_F(Forward, AStationThatMayOnlyInsertForwardsIntoTablesAnotherMade) {
  const std::string record = m_dir + "/updates.jsonl";
  append(record, updateLine(0));
  ASSERT_TRUE(forward(conninfo(), record).finished);  // the owner makes the tables
  sql("DROP ROLE IF EXISTS station; CREATE ROLE station LOGIN; "
      "GRANT SELECT ON kv_schema_version TO station; "
      "GRANT INSERT, SELECT (id) ON kv_updates, kv_cycle_ends TO station");
  append(record, updateLine(1));
  append(record, cycleEndLine(1));
  std::string asStation = conninfo();
  asStation.replace(asStation.find("user=kv"), 7, "user=station");
  const rdb::ForwardResult result = forward(asStation, record);
  EXPECT_TRUE(result.finished) << result.error;
  EXPECT_EQ(result.sent, 2u);
  // The whole file again: the ids tell what is there; the lines it cannot read.
  const rdb::ForwardResult again = forward(asStation, record, true);
  EXPECT_TRUE(again.finished) << again.error;
  EXPECT_EQ(again.alreadyThere, 3u);
  EXPECT_EQ(sql("SELECT count(*) FROM kv_updates"), "2");
  EXPECT_NE(sql("SET ROLE station; SELECT line FROM kv_updates").find("permission denied"),
            std::string::npos);
}

TEST_F(Forward, TwoStationsAtOnceIntoAnEmptyDatabase) {
  std::vector<std::string> records;
  for (int station = 0; station < 2; ++station) {
    records.push_back(m_dir + "/station" + std::to_string(station) + ".jsonl");
    for (int n = 0; n < 400; ++n) {
      append(records.back(), updateLine(n));
    }
  }
  // Both meet the database without its tables, and each works through a
  // worker as a station does.
  std::vector<rdb::ForwardNews> news(2);
  std::vector<std::thread> stations;
  for (int station = 0; station < 2; ++station) {
    stations.emplace_back([&, station] {
      rdb::Forwarder forwarder(conninfo(), records[station]);
      forwarder.wake();
      news[station] = forwarder.finish(std::chrono::seconds(20));
    });
  }
  for (std::thread& station : stations) {
    station.join();
  }
  for (const rdb::ForwardNews& each : news) {
    EXPECT_EQ(each.backlog.lines, 0u);
    EXPECT_TRUE(each.warnings.empty()) << each.warnings.front();
  }
  EXPECT_EQ(sql("SELECT count(*), count(DISTINCT id) FROM kv_updates"), "800|800");
  EXPECT_EQ(sql("SELECT max(version) FROM kv_schema_version"), "1");
}

// In virtual time: the worker's pauses move the clock, the finish only reads
// it, so the time spent is the bound's (the last pause may have begun before
// the finish was asked).
TEST_F(Forward, AFinishAgainstAnAbsentServerReturnsAtItsBound) {
  const std::string record = m_dir + "/updates.jsonl";
  append(record, updateLine(0));
  append(record, updateLine(1));
  ASSERT_TRUE(server().stop());
  const std::chrono::milliseconds pause = std::chrono::seconds(rdb::kRetrySeconds);
  for (const std::chrono::milliseconds bound :
       {std::chrono::milliseconds(500),
        std::chrono::milliseconds(rdb::kForwardBeforeExitSeconds * 1000)}) {
    SCOPED_TRACE(bound.count());
    kvtest::ScopedVirtualClock clock;
    rdb::Forwarder forwarder(conninfo(), record);
    const std::chrono::nanoseconds started = clock->now();
    const rdb::ForwardNews news = forwarder.finish(bound);
    const std::chrono::nanoseconds spent = clock->now() - started;
    EXPECT_GE(spent, bound);
    EXPECT_LE(spent, bound + pause);
    EXPECT_EQ(news.backlog.lines, 2u);
    ASSERT_EQ(news.warnings.size(), 1u) << "the outage told once";
    EXPECT_NE(news.warnings.back().find("cannot be used"), std::string::npos);
  }
  ASSERT_TRUE(server().start());
}

// A single update waits once for the server, within its bound, and says
// what waits in the record.
TEST_F(Forward, AnUpdateIsNotHeldBeyondItsBoundWhenTheServerIsAway) {
  const std::string record = m_dir + "/updates.jsonl";
  append(record, updateLine(0));
  ASSERT_TRUE(server().stop());
  kvcli::Options options;
  options.recordDb = conninfo();
  options.recordPath = record;
  std::vector<std::string> warnings;
  std::chrono::nanoseconds spent{};
  {
    kvtest::ScopedVirtualClock clock;
    warnings = kvcli::forwardBeforeExit(options);
    spent = clock->now();
  }
  ASSERT_TRUE(server().start());
  EXPECT_LE(spent, std::chrono::seconds(rdb::kForwardBeforeExitSeconds));
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("cannot be used"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("1 line of the record wait for the database"), std::string::npos)
      << warnings[1];
}

}  // namespace
}  // namespace kvdbtest
