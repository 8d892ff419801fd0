#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "cli/console.h"
#include "texts/cli.h"

namespace kvcli {

namespace {

constexpr int kDefaultWidth = 80;
constexpr int kDefaultHeight = 24;
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};
static_assert(kHangUp == SIGHUP);

// The handler hands each signal over to the watcher thread through a pipe:
// write() is one of the few calls a handler may make. A byte per signal, its
// number: the watcher counts the SIGINTs, so none is lost when two come
// before it wakes.
std::atomic<int> g_wakeWrite{-1};

void onSignal(int signal) {
  const int savedErrno = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] ssize_t written = ::write(g_wakeWrite, &byte, 1);
  errno = savedErrno;
}

void watch(int readEnd, const std::function<void(int)>& onInterrupt,
           const std::function<void(int)>& onTerminate) {
  char byte;
  int count = 0;
  for (;;) {
    const ssize_t n = ::read(readEnd, &byte, 1);
    if (n == 1) {
      if (byte == SIGINT) {
        onInterrupt(++count);
      } else {
        onTerminate(byte);
      }
    } else if (n == 0 || errno != EINTR) {
      return;
    }
  }
}

bool isWatched(int signal) {
  for (const int watched : kWatchedSignals) {
    if (signal == watched) {
      return true;
    }
  }
  return false;
}

void relay(int fd) {
  char byte;
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) {
      if (isWatched(byte) && g_wakeWrite >= 0) {
        [[maybe_unused]] ssize_t written = ::write(g_wakeWrite, &byte, 1);
      }
    } else if (n == 0 || errno != EINTR) {
      return;  // the batch has gone: the update goes on as it would alone
    }
  }
}

// The helper threads must not take the signals themselves: a handler run on
// the thread that waits in read() for the handler's own byte can leave it
// waiting. They are started with them blocked (threads inherit the mask),
// the caller's mask is then put back.
void startWithSignalsBlocked(std::function<void()> work) {
  sigset_t watched;
  sigset_t previous;
  sigemptyset(&watched);
  for (const int signal : kWatchedSignals) {
    sigaddset(&watched, signal);
  }
  ::pthread_sigmask(SIG_BLOCK, &watched, &previous);
  std::thread(std::move(work)).detach();
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

bool stderrIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

int terminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return kDefaultWidth;
  }
  return size.ws_col;
}

int terminalHeight() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) {
    return kDefaultHeight;
  }
  return size.ws_row;
}

bool outputClosed(int fd) {
  pollfd probe{fd, POLLOUT, 0};
  return ::poll(&probe, 1, 0) == 1 && (probe.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

// Every terminal a POSIX system offers knows them.
bool enableTerminalEscapes() {
  return true;
}

std::string signalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    default:
      if (const char* name = ::sigabbrev_np(signal)) {
        return std::string("SIG") + name;
      }
      return texts::cli::signalNumber(signal);
  }
}

void watchInterrupts(std::function<void(int count)> onInterrupt,
                     std::function<void(int signal)> onTerminate) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return;  // the signals then end the program at once, as they would anyway
  }
  g_wakeWrite = fds[1];
  startWithSignalsBlocked(
      [readEnd = fds[0], onInterrupt = std::move(onInterrupt),
       onTerminate = std::move(onTerminate)] { watch(readEnd, onInterrupt, onTerminate); });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kWatchedSignals) {
    ::sigaction(signal, &action, nullptr);
  }
}

void watchRelayedSignals(int fd) {
  startWithSignalsBlocked([fd] { relay(fd); });
}

}  // namespace kvcli
