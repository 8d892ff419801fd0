#pragma once
// A PostgreSQL server of a test's own: a cluster made by initdb in a
// temporary folder, listening on a socket in that folder only (no TCP port
// to collide with another test's), run as an unprivileged user (`nobody`
// when the tests run as root, since the server refuses to run as root), and
// removed at the end. Stopped and started again on request, for the tests
// of a server that goes away.

#include <string>
#include <vector>

namespace kvtest {

class PostgresServer {
 public:
  // One server for a whole test program, started on first use and stopped
  // at its exit.
  static PostgresServer& shared();

  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // Why there is no server (its programs are missing); empty when it runs.
  const std::string& missing() const { return m_missing; }
  // "host=/tmp/kvpg-... port=5432 user=kv dbname=postgres"
  std::string conninfo() const;
  const std::string& folder() const { return m_dir; }

  // A new empty database of that name (an older one dropped); its conninfo.
  std::string freshDatabase(const std::string& name);

  bool stop();
  bool start();
  // psql's unaligned output of `sql` (rows by LF, columns by '|').
  std::string query(const std::string& sql, const std::string& database = "postgres") const;

 private:
  bool run(const std::string& command) const;

  std::string m_bin;
  std::string m_dir;
  std::string m_missing;
  bool m_running = false;
};

}  // namespace kvtest
