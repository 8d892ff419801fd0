#pragma once
// The database's tables for the record, created on first use and versioned:
// kv_schema_version holds the version they are at; one newer than this
// program knows is refused rather than written to in a form it does not know.

#include <string>

#include "recorddb/pg_session.h"

namespace kv::recorddb {

inline constexpr int kSchemaVersion = 1;

struct SchemaCheck {
  Outcome outcome = Outcome::Lost;
  std::string error;
  int newerVersion = 0;  // set when the tables are newer than kSchemaVersion
};

SchemaCheck ensureTables(PgSession& session, PgSession::Deadline deadline);

// Stores the lines of `array` (a JSON array of record lines, each with its
// "id"); one row: how many were new.
extern const char kInsertLines[];

}  // namespace kv::recorddb
