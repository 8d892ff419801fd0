#include "recorddb/pg_session.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kv::recorddb {

namespace {

// However long the caller may wait, one server that takes a connection and
// never answers is given up on by then.
constexpr auto kConnectBound = std::chrono::seconds(10);
constexpr auto kAnswerBound = std::chrono::seconds(30);

PgSession::Deadline boundedBy(PgSession::Deadline deadline, std::chrono::seconds most) {
  return std::min(deadline, Clock::now() + most);
}

std::string trimmed(const char* text) {
  std::string out = text ? text : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
    out.pop_back();
  }
  return out;
}

Outcome outcomeOf(const PGresult* result) {
  const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  const std::string code = state ? state : "";
  if (code.rfind("22", 0) == 0 || code.rfind("23", 0) == 0) {
    return Outcome::ContentRefused;
  }
  // Class 08 is the connection's, 57 the server going down, 53 its resources.
  if (code.empty() || code.rfind("08", 0) == 0 || code.rfind("57", 0) == 0 ||
      code.rfind("53", 0) == 0) {
    return Outcome::Lost;
  }
  return Outcome::Refused;
}

}  // namespace

PgSession::~PgSession() {
  close();
}

bool PgSession::connected() const {
  return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void PgSession::close() {
  if (m_conn) {
    PQfinish(m_conn);
    m_conn = nullptr;
  }
}

bool PgSession::waitFor(bool writing, Deadline deadline) {
  pollfd entry{PQsocket(m_conn), static_cast<short>(writing ? POLLOUT : POLLIN), 0};
  while (true) {
    const std::chrono::milliseconds left = leftUntil(deadline);
    if (left.count() <= 0 || entry.fd < 0) {
      return false;
    }
    const int n = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (n > 0) {
      return true;
    }
    // A poll that ran out waited all that was left. Not asked again: a
    // virtual clock stands still meanwhile, and would have it wait for ever.
    if (n == 0 || errno != EINTR) {
      return false;
    }
  }
}

std::string PgSession::connect(const std::string& conninfo, Deadline given) {
  const Deadline deadline = boundedBy(given, kConnectBound);
  close();
  // The connection string's own settings (sslmode, certificates, a service)
  // all pass through as libpq reads them.
  const char* keys[] = {"dbname", "application_name", nullptr};
  const char* values[] = {conninfo.c_str(), "kvuploader", nullptr};
  m_conn = PQconnectStartParams(keys, values, 1);
  if (!m_conn) {
    return "out of memory";
  }
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    if (!waitFor(state == PGRES_POLLING_WRITING, deadline)) {
      close();
      return "no answer in time";
    }
    state = PQconnectPoll(m_conn);
  }
  if (state == PGRES_POLLING_FAILED) {
    std::string why = trimmed(PQerrorMessage(m_conn));
    close();
    return why;
  }
  PQsetnonblocking(m_conn, 1);
  // The server's notices ("already exists, skipping") are not for the user;
  // libpq would print them on stderr.
  PQsetNoticeProcessor(
      m_conn, [](void*, const char*) {}, nullptr);
  return {};
}

Answer PgSession::exec(const std::string& sql, const std::vector<std::string>& params,
                       Deadline given) {
  const Deadline deadline = boundedBy(given, kAnswerBound);
  Answer answer;
  std::vector<const char*> values;
  for (const std::string& param : params) {
    values.push_back(param.c_str());
  }
  if (!connected() || !PQsendQueryParams(m_conn, sql.c_str(), static_cast<int>(values.size()),
                                         nullptr, values.data(), nullptr, nullptr, 0)) {
    answer.error = m_conn ? trimmed(PQerrorMessage(m_conn)) : "not connected";
    close();
    return answer;
  }
  int flushed = 1;
  while ((flushed = PQflush(m_conn)) == 1) {
    if (!waitFor(true, deadline)) {
      break;
    }
  }
  bool first = true;
  while (flushed == 0) {
    while (PQisBusy(m_conn)) {
      if (!waitFor(false, deadline) || !PQconsumeInput(m_conn)) {
        answer.error = trimmed(PQerrorMessage(m_conn));
        answer.error = answer.error.empty() ? "no answer in time" : answer.error;
        close();
        return {Outcome::Lost, answer.error, {}, 0};
      }
    }
    PGresult* result = PQgetResult(m_conn);
    if (!result) {
      return answer;
    }
    const ExecStatusType status = PQresultStatus(result);
    if (first && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) {
      answer.outcome = Outcome::Done;
      answer.affected = std::atol(PQcmdTuples(result));
      for (int row = 0; row < PQntuples(result); ++row) {
        answer.rows.emplace_back();
        for (int column = 0; column < PQnfields(result); ++column) {
          answer.rows.back().emplace_back(PQgetvalue(result, row, column));
        }
      }
    } else if (first) {
      answer.outcome = PQstatus(m_conn) == CONNECTION_BAD ? Outcome::Lost : outcomeOf(result);
      answer.error = trimmed(PQresultErrorMessage(result));
    }
    first = false;
    PQclear(result);
  }
  answer.error = trimmed(PQerrorMessage(m_conn));
  close();
  return {Outcome::Lost, answer.error.empty() ? "no answer in time" : answer.error, {}, 0};
}

}  // namespace kv::recorddb
