#include "processes.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "probe_notes.h"

namespace kvbench {
namespace {

// In the forked child, before exec: kvbench has no other threads, so setenv
// and the rest are safe here.
[[noreturn]] void becomeChild(const Spawn& spawn, char* const* argv) {
  const auto attach = [](int target, const char* path, int flags) {
    const int fd = ::open(path, flags | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::dup2(fd, target);  // the copy stays open across exec
    }
  };
  attach(STDIN_FILENO, "/dev/null", O_RDONLY);
  attach(STDOUT_FILENO, spawn.stdoutPath.empty() ? "/dev/null" : spawn.stdoutPath.c_str(),
         O_WRONLY | O_CREAT | O_TRUNC);
  attach(STDERR_FILENO, spawn.stderrPath.empty() ? "/dev/null" : spawn.stderrPath.c_str(),
         O_WRONLY | O_CREAT | O_TRUNC);
  for (const std::string& variable : spawn.env) {
    const size_t equals = variable.find('=');
    ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
  }
  ::execv(argv[0], argv);
  ::_exit(127);
}

int exitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

double Ended::cpuSeconds() const {
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Child::~Child() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

bool Child::start(const Spawn& spawn) {
  std::vector<char*> argv;
  for (const std::string& arg : spawn.argv) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  m_startNs = clockNs();
  m_pid = ::fork();
  if (m_pid == 0) {
    becomeChild(spawn, argv.data());
  }
  return m_pid > 0;
}

void Child::signal(int number) {
  if (m_pid > 0) {
    ::kill(m_pid, number);
  }
}

Ended Child::wait() {
  Ended ended;
  int status = 0;
  if (m_pid > 0 && ::wait4(m_pid, &status, 0, &ended.usage) == m_pid) {
    ended.status = exitStatus(status);
  }
  ended.endNs = clockNs();
  m_pid = -1;
  return ended;
}

bool Device::start(const std::string& kvsim, const std::vector<std::string>& args,
                   const std::string& dir, const std::string& tag, std::string& error) {
  const std::string out = dir + "/kvsim-" + tag + ".out";
  const std::string err = dir + "/kvsim-" + tag + ".err";
  Spawn spawn{{kvsim}, {}, out, err};
  spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
  if (!m_child.start(spawn)) {
    error = "cannot start " + kvsim;
    return false;
  }
  // kvsim prints its terminal's path once it is ready.
  for (int i = 0; i < 500; ++i) {
    const std::string text = readFile(out);
    if (const size_t eol = text.find('\n'); eol != std::string::npos) {
      m_port = text.substr(0, eol);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  error = "kvsim did not start: " + readFile(err);
  return false;
}

void Device::stop() {
  if (m_child.running()) {
    m_child.signal(SIGTERM);
    m_child.wait();
  }
}

IdleSpinners::IdleSpinners(int count) {
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      sched_param param{};
      ::sched_setscheduler(0, SCHED_IDLE, &param);
      volatile uint64_t spins = 0;
      for (;;) {
        spins = spins + 1;
      }
    }
    if (pid > 0) {
      m_pids.push_back(pid);
    }
  }
}

IdleSpinners::~IdleSpinners() {
  for (pid_t pid : m_pids) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace kvbench
