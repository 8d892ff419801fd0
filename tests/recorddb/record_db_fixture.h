#pragma once
// One PostgreSQL server for a test program, a database of its own for each
// test, and record files written as the updater writes them.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/random_id.h"
#include "testkit/postgres_server.h"

namespace kvdbtest {

using nlohmann::ordered_json;

class RecordDbTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!server().missing().empty()) {
      GTEST_SKIP() << server().missing();
    }
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    m_database = "t_" + std::string(info->name());
    for (char& c : m_database) {
      c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    }
    m_conninfo = server().freshDatabase(m_database);
    m_dir = testing::TempDir() + "/" + m_database;
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }

  static kvtest::PostgresServer& server() { return kvtest::PostgresServer::shared(); }
  const std::string& conninfo() const { return m_conninfo; }
  // psql's answer in this test's database.
  std::string sql(const std::string& statement) { return server().query(statement, m_database); }

  // An update's line as the updater writes it.
  static ordered_json updateLine(int n, const std::string& serial = "A50285BI") {
    char start[40];
    std::snprintf(start, sizeof start, "2026-12-18T12:%02d:%02d.250Z", n / 60 % 60, n % 60);
    return {{"id", kv::randomUuid()},
            {"start", start},
            {"end", start},
            {"host", "line3-pc1"},
            {"port", "COM1"},
            {"identity",
             {{"vendorId", "0403"},
              {"productId", "6001"},
              {"serialNumber", serial},
              {"location", "1-1.4"}}},
            {"image", "/srv/fw/kq-2.4.mot"},
            {"sha256", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"},
            {"header", "KQ-2.4"},
            {"result", 1},
            {"resultName", "updated"},
            {"linesSent", 1200},
            {"failingLine", nullptr},
            {"seconds", 41.5},
            {"log", "/var/log/kv/KVuploader_Log.txt"},
            {"station", "bench-1"},
            {"slot", 1 + n % 2},
            {"try", 1}};
  }
  static ordered_json cycleEndLine(int slot) {
    return {{"id", kv::randomUuid()}, {"event", "cycle-end"}, {"time", "2026-12-18T12:40:00.000Z"},
            {"host", "line3-pc1"},    {"station", "bench-1"}, {"slot", slot},
            {"port", "COM1"},         {"tries", 1},           {"passed", true},
            {"endedBy", "unplugged"}};
  }
  void appendText(const std::string& record, const std::string& text) {
    std::ofstream(record, std::ios::binary | std::ios::app) << text;
  }
  void append(const std::string& record, const ordered_json& line) {
    appendText(record, line.dump() + "\n");
  }

  std::string m_database;
  std::string m_conninfo;
  std::string m_dir;
};

}  // namespace kvdbtest
