/*
 * Gets the lines of the update record into a database in three ways: one pass with a deadline
 * before a run exits, a worker object that a station keeps, and one pass over the whole file on
 * request. All three take the file from recordFileOf(), so the same options lead to the same
 * record. The first two do nothing without a database or with --no-record, while the full pass
 * does not look at that flag. Masking passwords in arguments stands apart and uses none of this.
 */
#include "cli/single/record_forwarding.h"
#include "platform/json_text.h"

#include <nlohmann/json.hpp>

#include "cli/single/report.h"
#include "platform/record_file.h"
#include "texts/cli.h"
#include "texts/record_db.h"

namespace kvcli {

namespace rdb = kv::recorddb;

std::string recordFileOf(const Options& options) {
  return options.recordPath.empty() ? kv::defaultRecordPath() : options.recordPath;
}

std::vector<std::string> forwardBeforeExit(const Options& options) {
  if (options.recordDb.empty() || options.noRecord) {
    return {};
  }
  const std::string record = recordFileOf(options);
  const rdb::ForwardResult result =
      rdb::forwardRecord(options.recordDb, record,
                         rdb::Clock::now() + std::chrono::seconds(rdb::kForwardBeforeExitSeconds));
  std::vector<std::string> warnings = result.problems;
  if (!result.error.empty()) {
    warnings.push_back(result.error);
  }
  // Tested apart from the error, so one pass can add both: the error first, then the count of
  // lines still waiting.
  if (result.left.lines > 0) {
    warnings.push_back(texts::recorddb::linesWait(
        result.left.lines, rdb::serverName(options.recordDb), result.left.since));
  }
  return warnings;
}

std::unique_ptr<rdb::Forwarder> stationForwarder(const Options& options) {
  if (options.recordDb.empty() || options.noRecord) {
    return nullptr;
  }
  return std::make_unique<rdb::Forwarder>(options.recordDb, recordFileOf(options));
}

int runSyncRecord(const Options& options, Console& console) {
  const std::string record = recordFileOf(options);
  const std::string server = rdb::serverName(options.recordDb);
  if (!rdb::available()) {
    console.err << texts::cli::kErrorPrefix << texts::recorddb::kNoDatabaseInThisBuild << '\n';
    return exitstatus::kUsage;
  }
  // An empty server name is taken as a connection string that cannot be read, and ends the run
  // before anything is forwarded.
  if (server.empty()) {
    console.err << texts::cli::kErrorPrefix << texts::recorddb::kNotAConnectionString << '\n';
    return exitstatus::kUsage;
  }
  // The whole file, however far a station forwarded it: the database tells
  // which lines it has.
  const rdb::ForwardResult result =
      rdb::forwardRecord(options.recordDb, record, rdb::Clock::time_point::max(), true);
  for (const std::string& problem : result.problems) {
    console.err << texts::recorddb::warning(problem) << '\n';
  }
  // The counts go out before the test for an unfinished pass, so a failed sync still reports what
  // it sent; "error" is null when there is none.
  if (options.json) {
    using json = nlohmann::ordered_json;
    const json object = {{"record", record},
                         {"server", server},
                         {"sent", result.sent},
                         {"alreadyThere", result.alreadyThere},
                         {"waiting", result.left.lines},
                         {"error", result.error.empty() ? json() : json(result.error)}};
    console.out << kv::dumpJson(object) << '\n';
  } else {
    console.out << texts::recorddb::synced(result.sent, result.alreadyThere, server) << '\n';
  }
  if (!result.finished) {
    console.err << texts::cli::kErrorPrefix
                << texts::recorddb::syncUnfinished(
                       server, result.error.empty()
                                   ? texts::recorddb::linesWait(result.left.lines, server,
                                                                result.left.since)
                                   : result.error)
                << '\n';
    return exitstatus::kRecordNotForwarded;
  }
  return 0;
}

// Takes one argument and the one before it, so both "--record-db=X" and "--record-db" followed by
// "X" are found. In the joined form the value starts at 11 + 1 = 12. The whole value becomes
// stars, one for each byte, so the argument keeps its length and can be written back in place.
bool scrubbedPassword(std::string& arg, const std::string& previous) {
  for (const std::string option : {"--record-db", "--sync-record"}) {
    const bool joined = arg.rfind(option + "=", 0) == 0;
    if (!joined && previous != option) {
      continue;
    }
    const size_t from = joined ? option.size() + 1 : 0;
    if (rdb::holdsPassword(arg.substr(from))) {
      arg.replace(from, std::string::npos, arg.size() - from, '*');
      return true;
    }
  }
  return false;
}

}  // namespace kvcli
