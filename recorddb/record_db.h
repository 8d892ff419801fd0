#pragma once
// The record forwarded to a PostgreSQL database: every line that is on disk
// in the local record goes to the database in order, the local record being
// the outbox while the server is away. A build without libpq (the Windows
// one) has the same functions, which say so (record_db_unavailable.cpp).

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/history_query.h"
#include "recorddb/db_clock.h"

namespace kv::recorddb {

// False in a build without a PostgreSQL client.
bool available();

// The server as it may be shown: "db.line3:5432/records", "service line3";
// never a password. Empty when `conninfo` is not a connection string.
std::string serverName(const std::string& conninfo);
// `text` with every password of `conninfo` in it masked.
std::string masked(const std::string& text, const std::string& conninfo);
// Whether `conninfo` holds a password (then it must not stay in the
// process's arguments for others to see).
bool holdsPassword(const std::string& conninfo);

// The lines that wait: how many, and the time of the oldest.
struct Backlog {
  size_t lines = 0;
  std::string since;  // the oldest waiting line's own time, as the record has it
};

struct ForwardResult {
  size_t sent = 0;                    // stored by this run
  size_t alreadyThere = 0;            // the database had them (by id)
  std::vector<std::string> problems;  // lines refused or damaged, for warnings
  bool finished = false;              // nothing is left to send
  std::string error;                  // why not, when not (masked)
  Backlog left;
};

// One pass over the record from where the last one stopped (or from the start
// with `fromStart`): sends what is there, until the record ends, the server
// goes, or `deadline` passes.
ForwardResult forwardRecord(const std::string& conninfo, const std::string& record,
                            Clock::time_point deadline, bool fromStart = false);

// What the worker has to tell its owner: the lines that wait, and the
// warnings (lines refused or damaged, the server gone) since it was last asked.
struct ForwardNews {
  Backlog backlog;
  std::vector<std::string> warnings;
};

// The worker of a station or an update: forwards in the background, woken
// when a line was written, trying again while the server is away. Never
// holds up its owner, whose thread alone prints: wake() and news() only
// take a short lock.
class Forwarder {
 public:
  Forwarder(std::string conninfo, std::string record);
  ~Forwarder();
  Forwarder(const Forwarder&) = delete;
  Forwarder& operator=(const Forwarder&) = delete;

  void wake();
  ForwardNews news();
  // Waits until a pass after this call left nothing, or `bound` has passed,
  // then stops the worker.
  ForwardNews finish(std::chrono::milliseconds bound);

 private:
  struct Worker;
  std::unique_ptr<Worker> m_worker;
};

// The updates of the database that answer `query`, as stored (the whole
// line), in the order they were written (by their end, then start: a
// slot's tries stay in a row for the summary). A superset at worst: the caller still puts each
// through matches(), as it does the file's lines.
struct HistoryAnswer {
  std::vector<std::string> lines;
  std::string error;  // masked
};
HistoryAnswer historyLines(const std::string& conninfo, const HistoryQuery& query,
                           Clock::time_point deadline);

// The time a single update or a batch waits for the server before it exits.
inline constexpr int kForwardBeforeExitSeconds = 5;
// How long the worker waits before trying an absent server again.
inline constexpr int kRetrySeconds = 2;

}  // namespace kv::recorddb
