#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/console.h"
#include "platform/input_thread.h"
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

bool isWatched(int signal) {
  for (const int watched : kWatchedSignals) {
    if (signal == watched) {
      return true;
    }
  }
  return false;
}

// The signals' watcher and the relay of the batch's signals: joined when the
// program ends, after main() has returned (a stop at once ends the process
// without them).
kv::InputThread g_watcher;
kv::InputThread g_relay;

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
  // Both ends stay open for the program's life: a handler may write at any time.
  const bool watching = g_watcher.start(
      fds[0], [count = 0, onInterrupt = std::move(onInterrupt),
               onTerminate = std::move(onTerminate)](const char* bytes, size_t size) mutable {
        for (size_t i = 0; i < size; ++i) {
          if (bytes[i] == SIGINT) {
            onInterrupt(++count);
          } else {
            onTerminate(bytes[i]);
          }
        }
      });
  if (!watching) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kWatchedSignals) {
    ::sigaction(signal, &action, nullptr);
  }
}

// The end of the input ends nothing but the relay: the update goes on as it
// would alone.
void watchRelayedSignals(int fd) {
  g_relay.start(fd, [](const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      if (isWatched(bytes[i]) && g_wakeWrite >= 0) {
        [[maybe_unused]] ssize_t written = ::write(g_wakeWrite, &bytes[i], 1);
      }
    }
  });
}

}  // namespace kvcli
