// The batch's processes on POSIX: posix_spawn of this program, a pipe for
// what it prints and a socket for its standard input, watched with poll().

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/child_processes.h"
#include "texts/cli.h"

extern char** environ;

namespace kv {

namespace {

struct Child {
  pid_t pid = -1;
  int fd = -1;       // its stdout and stderr
  int control = -1;  // its stdin
  int signal = 0;    // the signal that ended it
};

// The program's name for the child's argv[0]: its path, without the
// " (deleted)" the kernel adds once the file has been replaced.
std::string selfName() {
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) {
    path.resize(path.size() - kDeleted.size());
  }
  return error ? std::string("kvuploader-cli") : path;
}

// The running program itself, even after a newer version was installed over
// its file: every board of a station or a batch is updated by the same
// version as the one that started.
constexpr const char* kSelf = "/proc/self/exe";

void closeFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// What the user can do something about comes first: a limit on open files
// or processes reads as a fault of the port otherwise.
std::string startFailure(int code) {
  const std::string text = std::strerror(code);
  if (code == EMFILE || code == ENFILE) {
    return texts::cli::noDescriptorForPipes(text);
  }
  if (code == EAGAIN) {
    return texts::cli::noProcess(text);
  }
  return text;
}

pid_t spawnWith(std::vector<std::string> args, int control, int out, int& error) {
  args.insert(args.begin(), selfName());
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, control, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, out, 2);
  // A group of its own: a Ctrl-C at the terminal reaches the batch alone,
  // which passes it on, so that every port counts the same Ctrl-Cs.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, kSelf, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  error = failed;
  return failed == 0 ? pid : -1;
}

}  // namespace

struct ChildProcesses::Impl {
  std::vector<Child> children;
  // A byte in this pipe ends a wait early; without the pipe the waits just
  // run their course.
  int wakeRead = -1;
  int wakeWrite = -1;
};

ChildProcesses::ChildProcesses() : m_impl(std::make_unique<Impl>()) {}

void ChildProcesses::allowWakes() {
  int fds[2];
  if (m_impl->wakeRead < 0 && ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    m_impl->wakeRead = fds[0];
    m_impl->wakeWrite = fds[1];
  }
}

ChildProcesses::~ChildProcesses() {
  for (Child& child : m_impl->children) {
    closeFd(child.fd);
    closeFd(child.control);
  }
  closeFd(m_impl->wakeRead);
  closeFd(m_impl->wakeWrite);
}

void ChildProcesses::wake() {
  if (m_impl->wakeWrite >= 0) {
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(m_impl->wakeWrite, &byte, 1);
  }
}

bool ChildProcesses::start(const std::vector<std::string>& args, std::string& error) {
  Child& child = m_impl->children.emplace_back();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = startFailure(errno);
    return false;
  }
  // A socket rather than a pipe: a send to a process that has just ended
  // fails with MSG_NOSIGNAL instead of raising SIGPIPE.
  int control[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) {
    error = startFailure(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  int spawnError = 0;
  child.pid = spawnWith(args, control[1], fds[1], spawnError);
  if (child.pid < 0) {
    error = startFailure(spawnError);
  }
  ::close(fds[1]);
  ::close(control[1]);
  child.fd = fds[0];
  child.control = control[0];
  if (child.pid < 0) {
    closeFd(child.fd);
    closeFd(child.control);
    return false;
  }
  return true;
}

std::vector<size_t> ChildProcesses::wait(int ms) {
  std::vector<pollfd> waits;
  std::vector<size_t> owners;
  for (size_t i = 0; i < m_impl->children.size(); ++i) {
    if (m_impl->children[i].fd >= 0) {
      waits.push_back({m_impl->children[i].fd, POLLIN, 0});
      owners.push_back(i);
    }
  }
  const size_t children = waits.size();
  if (m_impl->wakeRead >= 0) {
    waits.push_back({m_impl->wakeRead, POLLIN, 0});
  }
  std::vector<size_t> ready;
  if (::poll(waits.data(), waits.size(), ms) <= 0) {
    return ready;
  }
  for (size_t w = 0; w < children; ++w) {
    if (waits[w].revents != 0) {
      ready.push_back(owners[w]);
    }
  }
  if (waits.size() > children && waits.back().revents != 0) {
    char bytes[64];
    while (::read(m_impl->wakeRead, bytes, sizeof bytes) > 0) {
    }
  }
  return ready;
}

bool ChildProcesses::read(size_t i, std::string& text) {
  Child& child = m_impl->children[i];
  if (child.fd < 0) {
    return false;
  }
  char buffer[4096];
  const ssize_t n = ::read(child.fd, buffer, sizeof buffer);
  if (n > 0) {
    text.append(buffer, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && errno == EINTR) {
    return true;
  }
  closeFd(child.fd);
  return false;
}

void ChildProcesses::send(size_t i, char byte) {
  const Child& child = m_impl->children[i];
  if (child.control >= 0) {
    ::send(child.control, &byte, 1, MSG_NOSIGNAL);
  }
}

void ChildProcesses::end(size_t i, bool kill) {
  const pid_t pid = m_impl->children[i].pid;
  if (pid > 0) {
    ::kill(pid, SIGCONT);  // a stopped process would take SIGTERM only once it runs again
    ::kill(pid, kill ? SIGKILL : SIGTERM);
  }
}

std::optional<bool> ChildProcesses::stopChange(size_t i) {
  const pid_t pid = m_impl->children[i].pid;
  siginfo_t info{};
  // Without WEXITED: an end stays for exitStatus() to take.
  if (pid <= 0 ||
      ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WCONTINUED | WNOHANG) != 0 ||
      info.si_pid == 0) {
    return std::nullopt;
  }
  if (info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED) {
    return true;
  }
  if (info.si_code == CLD_CONTINUED) {
    return false;
  }
  return std::nullopt;
}

int ChildProcesses::exitStatus(size_t i) {
  Child& child = m_impl->children[i];
  closeFd(child.fd);
  closeFd(child.control);
  if (child.pid < 0) {
    return kChildNotStarted;
  }
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  child.pid = -1;
  if (WIFSIGNALED(status)) {
    child.signal = WTERMSIG(status);
    return kChildSignalBase + child.signal;
  }
  return WEXITSTATUS(status);
}

int ChildProcesses::endSignal(size_t i) const {
  return m_impl->children[i].signal;
}

}  // namespace kv
