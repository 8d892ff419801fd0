#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "console.h"

namespace kvcli {

namespace {

constexpr int kDefaultWidth = 80;

// The handler hands each SIGINT over to the watcher thread through a pipe:
// write() is one of the few calls a handler may make.
// A byte per SIGINT: the watcher counts them, so none is lost when two come
// before it wakes.
std::atomic<int> g_wakeWrite{-1};

void onSigint(int /*signal*/) {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(g_wakeWrite, &byte, 1);
  errno = savedErrno;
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

void watchInterrupts(std::function<void(int count)> onInterrupt) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return;  // Ctrl-C then ends the program at once, as it would anyway
  }
  g_wakeWrite = fds[1];
  // The watcher must not take SIGINT itself: a handler run on the thread that
  // waits in read() for the handler's own byte can leave it waiting. It is
  // started with the signal blocked (threads inherit the mask), the caller's
  // mask is then put back.
  sigset_t sigint;
  sigset_t previous;
  sigemptyset(&sigint);
  sigaddset(&sigint, SIGINT);
  ::pthread_sigmask(SIG_BLOCK, &sigint, &previous);
  std::thread([readEnd = fds[0], onInterrupt = std::move(onInterrupt)] {
    char byte;
    int count = 0;
    for (;;) {
      const ssize_t n = ::read(readEnd, &byte, 1);
      if (n == 1) {
        onInterrupt(++count);
      } else if (n == 0 || errno != EINTR) {
        return;
      }
    }
  }).detach();
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  struct sigaction action {};
  action.sa_handler = onSigint;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace kvcli
