// The station's keys on a terminal: non-canonical input, so that a key comes
// as it is typed, and the terminal's own mode put back on every way out.

#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/console.h"
#include "platform/input_thread.h"

namespace kvcli {

namespace {

termios g_ownMode{};   // the terminal's mode as it was found
termios g_keysMode{};  // keys one by one, no echo; Ctrl-C and Ctrl-Z still signals
std::atomic<bool> g_keysOn{false};

// Only from the foreground: a background process that sets the mode is
// stopped by SIGTTOU. A terminal that is no process's controlling one has no
// foreground.
bool inForeground() {
  const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
  return foreground == -1 || foreground == ::getpgrp();
}

// Both are called from signal handlers: tcsetattr, tcgetpgrp and getpgrp are
// safe there.
void putOwnMode() {
  if (g_keysOn) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_ownMode);
  }
}

void putKeysMode() {
  if (g_keysOn && inForeground()) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_keysMode);
  }
}

void setHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

// A signal that ends the program: the terminal first, then the signal's own
// action (the handler is reset as it runs; the signal, raised again, comes
// once the handler returns).
void onEndingSignal(int signal) {
  const int savedErrno = errno;
  putOwnMode();
  ::raise(signal);
  errno = savedErrno;
}

// Ctrl-Z: the shell gets its terminal as it lent it, then the process stops
// as it would have; continued, it takes the keys again.
void onStop(int /*signal*/) {
  const int savedErrno = errno;
  putOwnMode();
  setHandler(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);  // stopped here until SIGCONT
  setHandler(SIGTSTP, onStop, SA_RESTART);
  errno = savedErrno;
}

void onContinue(int /*signal*/) {
  const int savedErrno = errno;
  putKeysMode();
  errno = savedErrno;
}

bool hasDefaultAction(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

// Signals whose default action ends the process. Those the program handles
// itself (Ctrl-C, SIGTERM, SIGHUP when watched) end it through its exit, which
// puts the mode back too; those it ignores end nothing.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM,
                                  SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};

// Joined when the program ends, after main() has returned.
kv::InputThread g_keyReader;

}  // namespace

bool watchKeys(std::function<void(char key)> onKey) {
  if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &g_ownMode) != 0) {
    return false;
  }
  g_keysMode = g_ownMode;
  g_keysMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  g_keysMode.c_lflag |= ISIG;
  g_keysMode.c_cc[VMIN] = 1;
  g_keysMode.c_cc[VTIME] = 0;
  g_keysOn = true;
  std::atexit(putOwnMode);
  for (const int signal : kEndingSignals) {
    if (hasDefaultAction(signal)) {
      setHandler(signal, onEndingSignal, static_cast<int>(SA_RESETHAND));
    }
  }
  if (hasDefaultAction(SIGTSTP)) {
    setHandler(SIGTSTP, onStop, SA_RESTART);
  }
  setHandler(SIGCONT, onContinue, SA_RESTART);
  putKeysMode();
  return g_keyReader.start(STDIN_FILENO,
                           [onKey = std::move(onKey)](const char* keys, size_t count) {
                             for (size_t i = 0; i < count; ++i) {
                               onKey(keys[i]);
                             }
                           });
}

}  // namespace kvcli
