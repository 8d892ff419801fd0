/*
 * Makes sure the database has the tables this program writes to, and holds the statement that
 * fills them. ensureTables() looks for the version table, runs the creation script if it is
 * missing or empty, then compares the newest version with kSchemaVersion; only an equal one gives
 * Done. The script is one DO block, so a failure inside it undoes all it made. Callers run this
 * check before they use kInsertLines or query the tables.
 */
#include "recorddb/record_tables.h"

#include <cstdlib>

namespace kv::recorddb {

namespace {

// Under a lock, so that two stations meeting an empty database at once do
// not both create the tables.
constexpr char kCreateTables[] = R"sql(
DO $create$
BEGIN
  PERFORM pg_advisory_xact_lock(4715243201);
  CREATE TABLE IF NOT EXISTS kv_schema_version (
    version integer PRIMARY KEY,
    applied timestamptz NOT NULL DEFAULT now());
  IF EXISTS (SELECT 1 FROM kv_schema_version) THEN
    RETURN;
  END IF;
  CREATE TABLE kv_updates (
    id uuid PRIMARY KEY,
    start_time timestamptz, end_time timestamptz,
    host text, station text, slot integer, try integer, port text,
    usb_vendor text, usb_product text, usb_serial text, usb_location text,
    image text, sha256 text, header text,
    result integer, result_name text, cause text,
    failing_line integer, lines_sent integer, seconds double precision, log text,
    line jsonb NOT NULL);
  CREATE INDEX kv_updates_start ON kv_updates (start_time);
  CREATE INDEX kv_updates_sha256 ON kv_updates (sha256);
  CREATE INDEX kv_updates_usb_serial ON kv_updates (usb_serial);
  CREATE INDEX kv_updates_station ON kv_updates (station, start_time);
  CREATE TABLE kv_cycle_ends (
    id uuid PRIMARY KEY,
    event text, time timestamptz, host text, station text, slot integer, port text,
    tries integer, passed boolean, ended_by text,
    line jsonb NOT NULL);
  CREATE INDEX kv_cycle_ends_time ON kv_cycle_ends (time);
  CREATE INDEX kv_cycle_ends_station ON kv_cycle_ends (station, time);
  INSERT INTO kv_schema_version (version) VALUES (1);
END
$create$)sql";

// to_regclass gives NULL for a missing table where a plain SELECT would fail, so the answer is "t"
// or "f" and an error means something else went wrong.
constexpr char kTablesExist[] = "SELECT to_regclass('kv_schema_version') IS NOT NULL";
// max() over no rows is NULL; coalesce makes it 0, which ensureTables() takes as tables not yet
// completed.
constexpr char kNewestVersion[] = "SELECT coalesce(max(version), 0) FROM kv_schema_version";

SchemaCheck failed(const Answer& answer) {
  return {answer.outcome, answer.error, 0};
}

// Sets version only when a row came back, so the caller must give it a starting value.
Answer newestVersion(PgSession& session, PgSession::Deadline deadline, int& version) {
  Answer newest = session.exec(kNewestVersion, {}, deadline);
  if (newest.outcome == Outcome::Done && !newest.rows.empty()) {
    version = std::atoi(newest.rows[0][0].c_str());
  }
  return newest;
}

}  // namespace

// A station given only the right to insert never creates: the tables are
// looked for first, and made only when missing (or left empty by a creator
// that failed half-way).
SchemaCheck ensureTables(PgSession& session, PgSession::Deadline deadline) {
  const Answer exists = session.exec(kTablesExist, {}, deadline);
  if (exists.outcome != Outcome::Done || exists.rows.empty()) {
    return failed(exists);
  }
  bool made = false;
  if (exists.rows[0][0] != "t") {
    if (const Answer created = session.exec(kCreateTables, {}, deadline);
        created.outcome != Outcome::Done) {
      return failed(created);
    }
    made = true;
  }
  int version = 0;
  if (const Answer newest = newestVersion(session, deadline, version);
      newest.outcome != Outcome::Done) {
    return failed(newest);
  }
  // The version table exists but has no row. The script passes over that table, finds no version
  // and creates the rest; if another station has filled it meanwhile, the script returns early.
  // After a creation in this same call there is no point in running it again.
  if (version == 0 && !made) {
    if (const Answer created = session.exec(kCreateTables, {}, deadline);
        created.outcome != Outcome::Done) {
      return failed(created);
    }
    newestVersion(session, deadline, version);
  }
  // The error stays empty here: callers see newerVersion above 0 and word the message from it.
  if (version > kSchemaVersion) {
    return {Outcome::Refused, {}, version};
  }
  return version == kSchemaVersion ? SchemaCheck{Outcome::Done, {}, 0}
                                   : SchemaCheck{Outcome::Refused, "no tables", 0};
}

// Each line goes to one of two tables: those with an "event" key to kv_cycle_ends, the others to
// kv_updates. Keys a line lacks become NULL, while a value that does not fit its cast, such as
// text in "slot", fails the whole statement, so neither table keeps a part of the batch. RETURNING
// gives a row only for a line really inserted, not for one skipped by its id, so the two counts
// add up to the new lines: 3 updates and 1 event, one update already stored, give 3.
const char kInsertLines[] = R"sql(
WITH lines AS (SELECT value AS l FROM jsonb_array_elements($1::jsonb)),
updates AS (
  INSERT INTO kv_updates (id, start_time, end_time, host, station, slot, try, port,
    usb_vendor, usb_product, usb_serial, usb_location, image, sha256, header,
    result, result_name, cause, failing_line, lines_sent, seconds, log, line)
  SELECT (l->>'id')::uuid, (l->>'start')::timestamptz, (l->>'end')::timestamptz,
    l->>'host', l->>'station', (l->>'slot')::integer, (l->>'try')::integer, l->>'port',
    l#>>'{identity,vendorId}', l#>>'{identity,productId}', l#>>'{identity,serialNumber}',
    l#>>'{identity,location}', l->>'image', l->>'sha256', l->>'header',
    (l->>'result')::integer, l->>'resultName', l->>'cause', (l->>'failingLine')::integer,
    (l->>'linesSent')::integer, (l->>'seconds')::double precision, l->>'log', l
  FROM lines WHERE NOT l ? 'event'
  ON CONFLICT (id) DO NOTHING RETURNING 1),
ends AS (
  INSERT INTO kv_cycle_ends (id, event, time, host, station, slot, port, tries, passed,
    ended_by, line)
  SELECT (l->>'id')::uuid, l->>'event', (l->>'time')::timestamptz, l->>'host', l->>'station',
    (l->>'slot')::integer, l->>'port', (l->>'tries')::integer, (l->>'passed')::boolean,
    l->>'endedBy', l
  FROM lines WHERE l ? 'event'
  ON CONFLICT (id) DO NOTHING RETURNING 1)
SELECT (SELECT count(*) FROM updates) + (SELECT count(*) FROM ends))sql";

}  // namespace kv::recorddb
