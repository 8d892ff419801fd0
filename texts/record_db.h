#pragma once
// What the forwarding of the record to a database tells the user. The
// server is always named by serverName() (host, port, database), never by
// the connection string, which may hold a password.

#include <cstddef>
#include <string>

namespace texts::recorddb {

inline constexpr char kNoDatabaseInThisBuild[] =
    "this build has no PostgreSQL client (libpq cannot be had for it): copy the record to a "
    "Linux host (a shared folder will do) and forward it there with "
    "kvuploader-cli --sync-record CONNINFO --record FILE";
inline constexpr char kNotAConnectionString[] =
    "the database's connection string is not one that libpq takes (key=value pairs, a "
    "postgresql:// URI or service=NAME)";
inline constexpr char kPasswordNotInProfile[] =
    "the --record-db connection string holds a password, which is not written to a profile: "
    "keep it in ~/.pgpass (or PGPASSFILE, a service file) and give the string without it";
inline constexpr char kSyncTakes[] = "--sync-record CONNINFO takes --record FILE and --json only";
inline constexpr char kNotWithNoRecord[] =
    "--record-db forwards the lines of the record: it cannot be combined with --no-record";
std::string warning(const std::string& text);
std::string cannotReach(const std::string& server, const std::string& why);
std::string newerSchema(const std::string& server, int version, int known);
// A line the server refused for what it holds: skipped, for good.
std::string lineRefused(const std::string& record, size_t lineNumber, const std::string& why);
std::string lineDamaged(const std::string& record, size_t lineNumber);
std::string linesWait(size_t lines, const std::string& server, const std::string& since);
std::string positionNotKept(const std::string& file, const std::string& why);
// --sync-record's result: "12 lines sent to db:5432/records, 3 were there already"
std::string synced(size_t sent, size_t already, const std::string& server);
std::string syncUnfinished(const std::string& server, const std::string& why);
// The station's footer: "record: 4 lines wait for the database since 2026-..."
std::string backlogNote(size_t lines, const std::string& since);

}  // namespace texts::recorddb
