#pragma once
// kvsim as a child process, and a minimal client on its pseudo-terminal, for
// the tests that run the real program end to end.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kv::simtest {

using std::chrono::milliseconds;

class KvsimProcess {
 public:
  // Starts kvsim and reads the terminal path it prints; empty path on failure.
  explicit KvsimProcess(const std::vector<std::string>& args);
  ~KvsimProcess();
  KvsimProcess(const KvsimProcess&) = delete;
  KvsimProcess& operator=(const KvsimProcess&) = delete;

  const std::string& slavePath() const { return m_slavePath; }
  // Sends SIGTERM and waits: the exit status, -1 if it did not end in time.
  int terminate();
  // Waits for the process to end by itself: the exit status, -1 on time-out.
  int waitExit(milliseconds limit);

 private:
  pid_t m_pid = -1;
  int m_exitStatus = -1;
  std::string m_slavePath;
};

class PtyClient {
 public:
  explicit PtyClient(const std::string& path);
  ~PtyClient();
  PtyClient(const PtyClient&) = delete;
  PtyClient& operator=(const PtyClient&) = delete;

  bool isOpen() const { return m_fd >= 0; }
  int fd() const { return m_fd; }
  bool send(std::string_view bytes);
  // Reads until what came ends with `suffix` or `limit` passes.
  std::string readUntil(std::string_view suffix, milliseconds limit);
  // Reads until the line drops (read fails or returns 0); false on time-out.
  bool waitHangUp(milliseconds limit);

 private:
  int m_fd = -1;
};

// Runs a shell command line; its exit status.
int runCommand(const std::string& command);
std::string readFile(const std::string& path);
// A fresh directory for one test's files.
std::string makeTempDir();

}  // namespace kv::simtest
