#include "kvsim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace kv::simtest {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// The first line kvsim prints, read without blocking past `limit`.
std::string readFirstLine(int fd, milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  std::string line;
  char c = 0;
  pollfd waiter{fd, POLLIN, 0};
  while (poll(&waiter, 1, remainingMs(deadline)) > 0 && read(fd, &c, 1) == 1 && c != '\n') {
    line += c;
  }
  return c == '\n' ? line : std::string();
}

}  // namespace

KvsimProcess::KvsimProcess(const std::vector<std::string>& args) {
  int out[2] = {-1, -1};
  if (pipe(out) != 0) {
    return;
  }
  std::vector<std::string> argv = {KVSIM_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) {
    pointers.push_back(arg.data());
  }
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (posix_spawn(&m_pid, KVSIM_PATH, &actions, nullptr, pointers.data(), environ) != 0) {
    m_pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (m_pid > 0) {
    m_slavePath = readFirstLine(out[0], milliseconds(5000));
  }
  close(out[0]);
}

KvsimProcess::~KvsimProcess() {
  if (m_pid > 0 && terminate() < 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
}

int KvsimProcess::terminate() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
  }
  return waitExit(milliseconds(5000));
}

int KvsimProcess::waitExit(milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (m_pid > 0) {
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      m_pid = -1;
      m_exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() >= deadline) {
      return -1;
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  return m_exitStatus;
}

PtyClient::PtyClient(const std::string& path) {
  m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios settings{};
  if (m_fd >= 0 && tcgetattr(m_fd, &settings) == 0) {
    cfmakeraw(&settings);
    tcsetattr(m_fd, TCSANOW, &settings);
  }
}

PtyClient::~PtyClient() {
  if (m_fd >= 0) {
    close(m_fd);
  }
}

bool PtyClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(m_fd, bytes.data(), bytes.size());
    if (written <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string PtyClient::readUntil(std::string_view suffix, milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  std::string received;
  pollfd waiter{m_fd, POLLIN, 0};
  while (!received.ends_with(suffix) && poll(&waiter, 1, remainingMs(deadline)) > 0) {
    char buffer[256];
    const ssize_t count = read(m_fd, buffer, sizeof(buffer));
    if (count <= 0) {
      break;
    }
    received.append(buffer, static_cast<size_t>(count));
  }
  return received;
}

bool PtyClient::waitHangUp(milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  pollfd waiter{m_fd, POLLIN, 0};
  while (poll(&waiter, 1, remainingMs(deadline)) > 0) {
    char buffer[256];
    if (read(m_fd, buffer, sizeof(buffer)) <= 0) {
      return true;
    }
  }
  return false;
}

int runCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string makeTempDir() {
  std::string pattern = ::testing::TempDir() + "kvsim-XXXXXX";
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace kv::simtest
