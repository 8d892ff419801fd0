/*
 * Builds the sentences about forwarding the record from the values passed in, and neither prints
 * nor keeps anything. Each function returns a new string without a line end, so that and the
 * prefix from warning() are left to the caller. Counts that stand before the noun go through
 * lines(), which picks its form.
 */
#include "texts/record_db.h"

namespace texts::recorddb {

namespace {

// Exactly 1 takes the singular; 0 gives "0 lines".
std::string lines(size_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

}  // namespace

std::string warning(const std::string& text) {
  return "warning: " + text;
}

std::string cannotReach(const std::string& server, const std::string& why) {
  return "the record's database " + server + " cannot be used: " + why;
}

std::string newerSchema(const std::string& server, int version, int known) {
  return "the record's database " + server + " has tables of version " + std::to_string(version) +
         ", newer than this program knows (" + std::to_string(known) +
         "): nothing is forwarded until a newer KVuploader does it";
}

std::string lineRefused(const std::string& record, size_t lineNumber, const std::string& why) {
  return record + ": line " + std::to_string(lineNumber) +
         " was refused by the database for what it holds and is skipped: " + why;
}

std::string lineDamaged(const std::string& record, size_t lineNumber) {
  return record + ": line " + std::to_string(lineNumber) +
         " is damaged (not a JSON object) and is not forwarded";
}

// An empty since drops the whole bracket, so "the oldest from" never stands without its value. The
// parameter is count, not lines as in the header, because that name would hide the helper called
// here.
std::string linesWait(size_t count, const std::string& server, const std::string& since) {
  return lines(count) + " of the record wait for the database " + server +
         (since.empty() ? std::string() : " (the oldest from " + since + ")") +
         "; they go with the next run, a station with --record-db, or --sync-record";
}

std::string positionNotKept(const std::string& file, const std::string& why) {
  return "how far the record was forwarded could not be kept in " + file + ": " + why +
         " (lines may be sent again; the database stores each once)";
}

// The two counts are worded apart: 1 and 0 give "1 line sent to ..., 0 were there already".
std::string synced(size_t sent, size_t already, const std::string& server) {
  return lines(sent) + " sent to " + server + ", " + std::to_string(already) +
         (already == 1 ? " was" : " were") + " there already";
}

std::string syncUnfinished(const std::string& server, const std::string& why) {
  return "the record could not be forwarded in full to " + server + ": " + why;
}

std::string backlogNote(size_t count, const std::string& since) {
  return "record: " + lines(count) + " wait for the database" +
         (since.empty() ? std::string() : " since " + since);
}

}  // namespace texts::recorddb
