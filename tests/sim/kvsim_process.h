#pragma once
// kvsim as a child process, and a minimal client on its pseudo-terminal, for
// the tests that run the real program end to end.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/kvsim_child.h"

namespace kv::simtest {

using kvtest::readFile;
using std::chrono::milliseconds;

// kvsim with `args`, its output in a scratch folder of its own.
class KvsimProcess : public kvtest::KvsimChild {
 public:
  explicit KvsimProcess(const std::vector<std::string>& args);
  ~KvsimProcess();

 private:
  std::string m_dir;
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
// A fresh directory for one test's files.
std::string makeTempDir();

}  // namespace kv::simtest
