/*
 * Makes a PostgreSQL cluster in a fresh temporary folder and runs it through shell commands. The
 * constructor finds the programs, makes the folder, hands it over when we are root, runs initdb
 * and calls start(); the first step to fail leaves its reason in m_missing. run() carries out the
 * server commands, as another user under root, while query() calls psql directly through the
 * socket in m_dir. m_running tells the destructor whether to stop a server before it removes the
 * folder.
 */
#include "testkit/postgres_server.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kvtest {

namespace {

namespace fs = std::filesystem;

// The newest server of the system's (Debian keeps them out of PATH).
std::string serverPrograms() {
  std::string best;
  std::error_code error;
  // With an error code, a missing folder yields an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
    const fs::path bin = entry.path() / "bin";
    if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && bin.string() > best) {
      best = bin.string();
    }
  }
  return best;
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

constexpr char kUser[] = "nobody";

}  // namespace

PostgresServer& PostgresServer::shared() {
  static PostgresServer server;
  return server;
}

std::string PostgresServer::freshDatabase(const std::string& name) {
  // Two calls, because DROP DATABASE cannot run in a transaction and psql sends one -c string as
  // one. The name is not quoted, so the server folds it to lower case; pass it that way for
  // conninfo to match.
  query("DROP DATABASE IF EXISTS " + name);
  query("CREATE DATABASE " + name);
  std::string info = conninfo();
  // 15 is the length of "dbname=postgres".
  return info.replace(info.find("dbname=postgres"), 15, "dbname=" + name);
}

PostgresServer::PostgresServer() {
  m_bin = serverPrograms();
  if (m_bin.empty()) {
    m_missing =
        "the PostgreSQL server's programs (initdb, pg_ctl) are not installed "
        "(Debian: postgresql)";
    return;
  }
  char pattern[] = "/tmp/kvpg-XXXXXX";
  if (!::mkdtemp(pattern)) {
    m_missing = "no temporary folder";
    return;
  }
  m_dir = pattern;
  const passwd* user = ::geteuid() == 0 ? ::getpwnam(kUser) : nullptr;
  // mkdtemp() makes the folder accessible to its owner only, so without the chown the other user
  // could not enter it.
  if (::geteuid() == 0 && (!user || ::chown(m_dir.c_str(), user->pw_uid, user->pw_gid) != 0)) {
    m_missing = "the folder cannot be given to " + std::string(kUser);
    return;
  }
  if (!run(shellQuoted(m_bin + "/initdb") + " -D " + shellQuoted(m_dir + "/data") +
           " -A trust -U kv -E UTF8 --locale=C --no-sync >" + shellQuoted(m_dir + "/initdb.log") +
           " 2>&1")) {
    m_missing = "initdb failed (see " + m_dir + "/initdb.log)";
    return;
  }
  if (!start()) {
    m_missing = "the server did not start (see " + m_dir + "/server.log)";
  }
}

PostgresServer::~PostgresServer() {
  if (m_running) {
    stop();
  }
  // Also done after a failed setup, so the logs named in m_missing last only as long as this
  // object.
  if (!m_dir.empty()) {
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }
}

std::string PostgresServer::conninfo() const {
  return "host=" + m_dir + " port=5432 user=kv dbname=postgres";
}

bool PostgresServer::run(const std::string& command) const {
  const std::string as = ::geteuid() == 0 ? "runuser -u " + std::string(kUser) + " -- " : "";
  // The command is quoted a second time to reach sh -c as one argument. That inner shell opens the
  // redirections, so log files belong to the server's user.
  const std::string line = "cd " + shellQuoted(m_dir.empty() ? "/" : m_dir) + " && " + as +
                           "sh -c " + shellQuoted(command);
  return std::system(line.c_str()) == 0;
}

// -w waits until the server accepts connections, for up to 30 s. The empty listen_addresses turns
// TCP off, so the port merely names the socket file in m_dir.
bool PostgresServer::start() {
  // fsync off: the tests' data need not outlive a power cut.
  m_running =
      run(shellQuoted(m_bin + "/pg_ctl") + " -D " + shellQuoted(m_dir + "/data") + " -l " +
          shellQuoted(m_dir + "/server.log") + " -w -t 30 -o " +
          shellQuoted("-k " + m_dir + " -c listen_addresses= -p 5432 -F") + " start >/dev/null");
  return m_running;
}

bool PostgresServer::stop() {
  const bool stopped = run(shellQuoted(m_bin + "/pg_ctl") + " -D " + shellQuoted(m_dir + "/data") +
                           " -m fast -w stop >/dev/null");
  // A failed stop leaves the flag set, so the destructor tries again.
  m_running = m_running && !stopped;
  return stopped;
}

std::string PostgresServer::query(const std::string& sql, const std::string& database) const {
  const std::string line = shellQuoted(m_bin + "/psql") + " -X -q -A -t -h " + shellQuoted(m_dir) +
                           " -p 5432 -U kv -d " + shellQuoted(database) + " -c " +
                           shellQuoted(sql) + " 2>&1";
  std::FILE* pipe = ::popen(line.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while (pipe && (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    out.append(buffer.data(), n);
  }
  if (pipe) {
    ::pclose(pipe);
  }
  // Lets a single value compare as "1" rather than "1\n"; error texts come back the same way,
  // through 2>&1.
  while (!out.empty() && out.back() == '\n') {
    out.pop_back();
  }
  return out;
}

}  // namespace kvtest
