/*
 * Starts programs with posix_spawn, collects their exit status and resource use, and offers a
 * pseudo-terminal pair to read a child's output from. A positive m_pid stands for a child not yet
 * reaped: start() sets it, reap() and the time-out in wait(limit) put it back to -1, and the calls
 * that address the process act only while it is positive. The result stays in m_exit after that,
 * so waiting again returns the same status. Terminal owns both ends of its pair; closing our slave
 * copy after the start lets readUntil() notice that the child has gone.
 */
#include "testkit/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

extern char** environ;

namespace kvtest {

namespace {

using Clock = ChildClock;

// Our environment with the setup's variables put over it.
std::vector<std::string> environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    bool replaced = false;
    for (const std::string& override : overrides) {
      // Whole names are compared: PATH=/x replaces PATH=/bin but leaves PATHS=/y alone.
      replaced |= override.substr(0, override.find('=')) == name;
    }
    if (!replaced) {
      env.push_back(variable);
    }
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// The result points into the strings' own buffers, so they must outlive it unchanged. The null at
// the end is how posix_spawn finds the end of the array.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) {
    result.push_back(s.data());
  }
  result.push_back(nullptr);
  return result;
}

void redirect(posix_spawn_file_actions_t& actions, int fd, const std::string& path) {
  posix_spawn_file_actions_addopen(&actions, fd, path.empty() ? "/dev/null" : path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

}  // namespace

double ChildExit::cpuSeconds() const {
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

ChildProcess::~ChildProcess() {
  // SIGKILL cannot be caught, and the wait after it leaves no zombie behind.
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

bool ChildProcess::start(const ChildSetup& setup) {
  std::vector<std::string> argv = setup.argv;
  std::vector<std::string> env = environment(setup.env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // dup2 gives the child a copy without close-on-exec, which is how a Terminal's slave gets
  // through although the original is marked.
  if (setup.stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, setup.stdoutFd, STDOUT_FILENO);
  } else {
    redirect(actions, STDOUT_FILENO, setup.stdoutPath);
  }
  if (setup.stderrFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, setup.stderrFd, STDERR_FILENO);
  } else {
    redirect(actions, STDERR_FILENO, setup.stderrPath);
  }
  // The actions run in the order they were added, so relative output paths are opened from our
  // folder, while a relative argv[0] is looked up from cwd.
  if (!setup.cwd.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, setup.cwd.c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The attribute's group keeps its default of 0, which makes the child's own pid the id of its
  // new group.
  posix_spawnattr_setflags(&attributes, setup.ownGroup ? POSIX_SPAWN_SETPGROUP : 0);
  m_exit = {};
  m_started = Clock::now();
  const int error = posix_spawn(&m_pid, argv[0].c_str(), &actions, &attributes,
                                pointers(argv).data(), pointers(env).data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    m_pid = -1;
  }
  return m_pid > 0;
}

bool ChildProcess::ended() const {
  siginfo_t info{};
  return m_pid > 0 &&
         ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == m_pid;
}

void ChildProcess::signal(int number) {
  // kill() with a pid of -1 would signal every process we are allowed to signal.
  if (m_pid > 0) {
    ::kill(m_pid, number);
  }
}

std::vector<pid_t> ChildProcess::children() const {
  std::vector<pid_t> pids;
  if (m_pid <= 0) {
    return pids;
  }
  const std::string pid = std::to_string(m_pid);
  // The kernel lists children per thread; this is the main thread's list, its id being the pid. If
  // the file cannot be opened, the result is empty.
  std::ifstream list("/proc/" + pid + "/task/" + pid + "/children");
  for (pid_t child; list >> child;) {
    pids.push_back(child);
  }
  return pids;
}

bool ChildProcess::reap(int flags) {
  int status = 0;
  if (m_pid <= 0 || ::wait4(m_pid, &status, flags, &m_exit.usage) != m_pid) {
    return false;
  }
  m_exit.ended = Clock::now();
  // As shells report it: exit(3) gives 3, death by SIGKILL (9) gives 137.
  m_exit.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  m_pid = -1;
  return true;
}

int ChildProcess::wait(milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // Reaping is tried before the deadline is checked, so even a limit of 0 collects a child that
  // has already ended.
  while (m_pid > 0 && !reap(WNOHANG)) {
    if (Clock::now() >= deadline) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
      m_pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  return m_exit.status;
}

ChildExit ChildProcess::wait() {
  reap(0);
  return m_exit;
}

Terminal::Terminal() {
  if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
    // With both at -1 nothing is closed later, and poll() ignores the descriptor, so readUntil()
    // just runs to its limit.
    m_master = m_slave = -1;
    return;
  }
  // Only the child it is meant for gets the slave (by dup2), and no child the
  // master: a copy elsewhere would keep the terminal from hanging up.
  ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
  ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
}

Terminal::~Terminal() {
  closeSlave();
  if (m_master >= 0) {
    ::close(m_master);
  }
}

void Terminal::resize(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(m_master, TIOCSWINSZ, &size);
}

void Terminal::closeSlave() {
  if (m_slave >= 0) {
    ::close(m_slave);
    m_slave = -1;
  }
}

void Terminal::hangUp() {
  closeSlave();
  if (m_master >= 0) {
    ::close(m_master);
    m_master = -1;
  }
}

const std::string& Terminal::readUntil(const std::string& text, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  pollfd waiter{m_master, POLLIN, 0};
  // The search covers everything received so far, so a text seen in an earlier call returns at
  // once.
  while (m_received.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || ::poll(&waiter, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    char buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0) {
      break;  // the child and our slave are gone
    }
    m_received.append(buffer, static_cast<size_t>(n));
  }
  return m_received;
}

int runProgram(const std::vector<std::string>& argv) {
  ChildProcess child;
  // The empty paths send both outputs to /dev/null, and the last value gives the program its own
  // group. A failed start and a time-out both give -1.
  if (!child.start({argv, {}, {}, {}, {}, -1, true})) {
    return -1;
  }
  return child.wait(milliseconds(60'000));
}

}  // namespace kvtest
