// The ids of record lines, the forwarded position beside the record, and
// what may be shown of a connection string.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "cli/single/record_forwarding.h"
#include "engine/record_id.h"
#include "platform/random_id.h"
#include "recorddb/forward_position.h"
#include "recorddb/record_db.h"
#include "texts/cli_usage.h"

namespace {

const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-([48])[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST(RecordId, RandomIdsAreVersion4AndDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = kv::randomUuid();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(id, match, kUuid)) << id;
    EXPECT_EQ(match[1], "4");
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(RecordId, ALineWithoutOneGetsTheSameDerivedIdEveryTime) {
  const std::string line = R"({"start":"2026-12-15T20:41:07.315Z","port":"COM1"})";
  const std::string id = recordLineId(line, "");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(id, match, kUuid)) << id;
  EXPECT_EQ(match[1], "8");
  EXPECT_EQ(recordLineId(line, ""), id);
  EXPECT_NE(recordLineId(line + " ", ""), id) << "another line, another id";
  EXPECT_EQ(recordLineId(line, "not-an-id"), id) << "a damaged id counts as none";
  const std::string own = "8c1f3e2a-5b7d-4e01-9a3c-0d2b6f4e8a17";
  EXPECT_EQ(recordLineId(line, own), own);
}

TEST(ForwardPosition, KeptBesideTheRecordAndDroppedWhenItNoLongerFits) {
  const std::string dir = ::testing::TempDir() + "/position-test";
  std::filesystem::create_directories(dir);
  const std::string record = dir + "/updates.jsonl";
  std::ofstream(record, std::ios::binary) << "{\"a\":1}\n{\"b\":2}\n";
  std::string error;
  ASSERT_TRUE(kv::recorddb::savePosition(record, {8, 1}, error)) << error;
  EXPECT_EQ(kv::recorddb::loadPosition(record).offset, 8u);
  EXPECT_EQ(kv::recorddb::loadPosition(record).lines, 1u);
  // A record replaced by a shorter one, or a position inside a line: from the start.
  for (const uint64_t offset : {uint64_t{5}, uint64_t{40}}) {
    ASSERT_TRUE(kv::recorddb::savePosition(record, {offset, 1}, error));
    EXPECT_EQ(kv::recorddb::loadPosition(record).offset, 0u) << offset;
  }
  std::filesystem::remove_all(dir);
}

struct ShownCase {
  std::string conninfo;
  std::string server;  // as messages name it
  bool password;
};

TEST(ConnectionString, NamedByServerAndNeverByPassword) {
  const ShownCase cases[] = {
      {"postgresql://kv:Sekrit1@db.line3:5433/records", "db.line3:5433/records", true},
      {"host=db.line3 dbname=records user=kv password=Sekrit1 sslmode=verify-full",
       "db.line3/records", true},
      {"service=line3", "service line3", false},
      {"host=/run/postgresql dbname=records", "/run/postgresql/records", false},
      {"this is = not one", "", false},
  };
  for (const ShownCase& shown : cases) {
    EXPECT_EQ(kv::recorddb::serverName(shown.conninfo), shown.server) << shown.conninfo;
    EXPECT_EQ(kv::recorddb::holdsPassword(shown.conninfo), shown.password) << shown.conninfo;
    const std::string text = "could not connect: " + shown.conninfo + " said Sekrit1";
    EXPECT_EQ(kv::recorddb::masked(text, shown.conninfo).find("Sekrit1") == std::string::npos,
              shown.password)
        << shown.conninfo;
  }
}

TEST(ConnectionString, APasswordIsWrittenOverInTheArgumentsOthersSee) {
  struct Case {
    std::string arg, previous, shown;
  };
  const Case cases[] = {
      {"--record-db=postgresql://kv:pw@db/r", "", "--record-db=" + std::string(23, '*')},
      {"host=db password=pw", "--sync-record", std::string(19, '*')},
      {"host=db password=pw", "--record", "host=db password=pw"},
      {"service=line3", "--record-db", "service=line3"},
  };
  for (const Case& c : cases) {
    std::string arg = c.arg;
    const bool scrubbed = kvcli::scrubbedPassword(arg, c.previous);
    EXPECT_EQ(scrubbed, arg != c.arg) << c.arg;
    EXPECT_EQ(arg, c.shown);
    EXPECT_EQ(arg.size(), c.arg.size()) << "written over in place";
  }
}

TEST(ConnectionString, TheHelpStatesHowLongAnUpdateWaitsForTheServer) {
  const std::string help = texts::cli::usage();
  EXPECT_NE(help.find("waits at most " + std::to_string(kv::recorddb::kForwardBeforeExitSeconds) +
                      " s for the server"),
            std::string::npos);
}

}  // namespace
