#pragma once
// A libpq connection whose every wait is bounded: connecting and each
// statement end by a deadline, whatever the server or the network do (a
// stopped server answers nothing, and a blocking call would wait for ever).

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "recorddb/db_clock.h"

namespace kv::recorddb {

// How a statement ended, as the forwarding must tell it apart.
enum class Outcome {
  Done,
  ContentRefused,  // the data is wrong (SQLSTATE classes 22, 23): skip the line
  Refused,         // the server will not now (rights, a missing database): wait
  Lost,            // no connection, or no answer in time: wait
};

struct Answer {
  Outcome outcome = Outcome::Lost;
  std::string error;                           // the server's or libpq's words
  std::vector<std::vector<std::string>> rows;  // text values; NULL as ""
  long affected = 0;                           // rows a statement changed
};

class PgSession {
 public:
  // On the program's clock; the socket is waited for in real time, at most
  // what is left of it when the wait starts.
  using Deadline = Clock::time_point;
  PgSession() = default;
  ~PgSession();
  PgSession(const PgSession&) = delete;
  PgSession& operator=(const PgSession&) = delete;

  // Empty when connected; otherwise why not (libpq's words).
  std::string connect(const std::string& conninfo, Deadline deadline);
  bool connected() const;
  void close();
  Answer exec(const std::string& sql, const std::vector<std::string>& params, Deadline deadline);

 private:
  bool waitFor(bool writing, Deadline deadline);
  PGconn* m_conn = nullptr;
};

}  // namespace kv::recorddb
