#pragma once
// The record's lines forwarded to the database of --record-db: by a single
// update or a batch before it exits (a bounded wait), by a station all the
// while, and by --sync-record for a whole file.

#include <memory>
#include <string>
#include <vector>

#include "cli/single/options.h"
#include "cli/single/run.h"
#include "recorddb/record_db.h"

namespace kvcli {

std::string recordFileOf(const Options& options);

// What is not in the database yet after the bounded wait, as warnings; the
// lines wait in the record.
std::vector<std::string> forwardBeforeExit(const Options& options);

// The station's worker; none without --record-db.
std::unique_ptr<kv::recorddb::Forwarder> stationForwarder(const Options& options);

int runSyncRecord(const Options& options, Console& console);

// `args` with the connection string of --record-db and --sync-record
// masked where it holds a password. POSIX: main() writes these over its
// arguments, so that others listing the processes do not read it.
bool scrubbedPassword(std::string& arg, const std::string& previous);

}  // namespace kvcli
