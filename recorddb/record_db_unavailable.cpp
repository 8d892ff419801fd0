// The record's database in a build without a PostgreSQL client (the Windows
// one: libpq is not among the packages that build it). Every use says so,
// and how such a station's record reaches the database all the same.

#include "recorddb/record_db.h"
#include "texts/record_db.h"

namespace kv::recorddb {

struct Forwarder::Worker {
  ForwardNews news;
};

bool available() {
  return false;
}

std::string serverName(const std::string&) {
  return {};
}

std::string masked(const std::string& text, const std::string&) {
  return text;
}

bool holdsPassword(const std::string&) {
  return false;
}

HistoryAnswer historyLines(const std::string&, const HistoryQuery&, Clock::time_point) {
  return {{}, texts::recorddb::kNoDatabaseInThisBuild};
}

ForwardResult forwardRecord(const std::string&, const std::string&, Clock::time_point, bool) {
  ForwardResult result;
  result.error = texts::recorddb::kNoDatabaseInThisBuild;
  return result;
}

Forwarder::Forwarder(std::string, std::string) : m_worker(std::make_unique<Worker>()) {
  m_worker->news.warnings.push_back(texts::recorddb::kNoDatabaseInThisBuild);
}

Forwarder::~Forwarder() = default;

void Forwarder::wake() {}

ForwardNews Forwarder::news() {
  ForwardNews news = m_worker->news;
  m_worker->news.warnings.clear();
  return news;
}

ForwardNews Forwarder::finish(std::chrono::milliseconds) {
  return news();
}

}  // namespace kv::recorddb
