// --history against the database: the query's filters as a WHERE clause over
// the searchable columns (and their indexes), the lines as stored. The front
// end puts every line through the same matches() as the file's, so the
// clause need only keep every line that the file would keep.

#include <string>
#include <vector>

#include "engine/update_record.h"
#include "recorddb/pg_session.h"
#include "recorddb/record_db.h"
#include "recorddb/record_tables.h"
#include "texts/record_db.h"

namespace kv::recorddb {

namespace {

struct Clause {
  std::string where;
  std::vector<std::string> params;

  // Every ? of `condition` is `value`.
  void add(const std::string& condition, const std::string& value) {
    params.push_back(value);
    std::string numbered = condition;
    for (size_t at = 0; (at = numbered.find('?', at)) != std::string::npos;) {
      // Appended, not "$" + ...: g++ 12 at -O3 warns falsely (-Wrestrict) on that form.
      std::string place(1, '$');
      place += std::to_string(params.size());
      numbered.replace(at, 1, place);
      at += place.size();
    }
    where += where.empty() ? " WHERE " : " AND ";
    where += numbered;
  }
};

std::string textArray(const std::vector<std::string>& values) {
  std::string array = "{";
  for (const std::string& value : values) {
    array += array.size() > 1 ? ",\"" : "\"";
    array += value;  // result names: no quotes in them
    array += '"';
  }
  return array + "}";
}

Clause clauseOf(const HistoryQuery& query) {
  Clause clause;
  if (query.since) {
    clause.add("start_time >= ?::timestamptz", utcTimestamp(*query.since));
  }
  if (query.until) {
    clause.add("start_time < ?::timestamptz", utcTimestamp(*query.until));
  }
  if (!query.results.empty()) {
    clause.add("result_name = ANY (?::text[])", textArray(query.results));
  }
  if (query.failedOnly) {
    clause.add("result_name IS DISTINCT FROM ?", "updated");
  }
  if (!query.port.empty()) {
    clause.add("(port = ? OR line->>'device' = ?)", query.port);
  }
  const std::pair<const char*, const std::string*> equal[] = {{"station = ?", &query.station},
                                                              {"usb_serial = ?", &query.serial},
                                                              {"host = ?", &query.host}};
  for (const auto& [condition, value] : equal) {
    if (!value->empty()) {
      clause.add(condition, *value);
    }
  }
  if (query.slot > 0) {
    clause.add("slot = ?::integer", std::to_string(query.slot));
  }
  if (!query.sha256Prefix.empty()) {
    clause.add("lower(sha256) LIKE ? || '%'", query.sha256Prefix);
  }
  return clause;
}

}  // namespace

HistoryAnswer historyLines(const std::string& conninfo, const HistoryQuery& query,
                           Clock::time_point deadline) {
  HistoryAnswer answer;
  const std::string server = serverName(conninfo);
  PgSession session;
  if (std::string why = session.connect(conninfo, deadline); !why.empty()) {
    answer.error = texts::recorddb::cannotReach(server, masked(why, conninfo));
    return answer;
  }
  const SchemaCheck check = ensureTables(session, deadline);
  if (check.outcome != Outcome::Done) {
    answer.error = check.newerVersion > 0
                       ? texts::recorddb::newerSchema(server, check.newerVersion, kSchemaVersion)
                       : texts::recorddb::cannotReach(server, masked(check.error, conninfo));
    return answer;
  }
  const Clause clause = clauseOf(query);
  const Answer rows = session.exec(
      "SELECT line::text FROM kv_updates" + clause.where + " ORDER BY end_time, start_time, id",
      clause.params, deadline);
  if (rows.outcome != Outcome::Done) {
    answer.error = texts::recorddb::cannotReach(server, masked(rows.error, conninfo));
    return answer;
  }
  for (const std::vector<std::string>& row : rows.rows) {
    answer.lines.push_back(row.at(0));
  }
  return answer;
}

}  // namespace kv::recorddb
