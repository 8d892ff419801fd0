/*
 * Runs the simulator as a child process and talks to its pseudo-terminal as a plain client.
 * KvsimProcess owns a scratch folder for the child's output and removes it after stopping the
 * child. PtyClient owns one descriptor, and its reads share a deadline fixed at the start of the
 * call, so data trickling in cannot extend the limit.
 */
#include "tests/sim/kvsim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kv::simtest {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  // Never negative, because poll() takes a negative time-out as no limit.
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

}  // namespace

KvsimProcess::KvsimProcess(const std::vector<std::string>& args) : m_dir(makeTempDir()) {
  kvtest::ChildSetup setup{{KVSIM_PATH}, {}, {}, m_dir + "/kvsim.out", m_dir + "/kvsim.err"};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  // Started here and not by the base class, which is built before m_dir exists.
  start(setup);
}

KvsimProcess::~KvsimProcess() {
  terminate();  // before its files go
  std::filesystem::remove_all(m_dir);
}

PtyClient::PtyClient(const std::string& path) {
  m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios settings{};
  if (m_fd >= 0 && tcgetattr(m_fd, &settings) == 0) {
    // Raw mode keeps the terminal from echoing or translating CR and LF.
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
    // A short write is continued by the loop; an error or 0 gives up.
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
  // Bytes that arrive after the suffix in the same read hide it, and reading goes on until the
  // limit.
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
  // -1 means that the shell did not exit normally, for instance after a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string makeTempDir() {
  std::string pattern = ::testing::TempDir() + "kvsim-XXXXXX";
  // mkdtemp() writes the final name into the string; an empty result means failure.
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace kv::simtest
