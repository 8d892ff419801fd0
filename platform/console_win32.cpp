#include <io.h>
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/input_thread.h"
#include "texts/cli.h"

namespace kvcli {

namespace {

constexpr int kDefaultWidth = 80;
constexpr int kDefaultHeight = 24;

std::function<void(int)> g_onInterrupt;
std::atomic<int> g_interrupts{0};

// The console's mode before the escapes were turned on, put back at the end
// so that the shell gets its console as it left it.
DWORD g_savedMode = 0;

void interrupted() {
  if (g_onInterrupt) {
    g_onInterrupt(g_interrupts.fetch_add(1) + 1);
  }
}

// The system calls this on a thread of its own, so it may do real work.
BOOL WINAPI onConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) {
    return FALSE;
  }
  interrupted();
  return TRUE;
}

void restoreConsoleMode() {
  ::SetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), g_savedMode);
}

// The relay of the batch's Ctrl-Cs: joined when the program ends, after
// main() has returned.
kv::InputThread g_relay;

}  // namespace

bool stderrIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

int terminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) {
    return kDefaultWidth;
  }
  return info.srWindow.Right - info.srWindow.Left + 1;
}

// The window's rows, not the buffer's: the lines are drawn in what is seen.
int terminalHeight() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) {
    return kDefaultHeight;
  }
  return info.srWindow.Bottom - info.srWindow.Top + 1;
}

// A write to a pipe without a reader fails and leaves its stream bad: that is
// seen without asking the system.
bool outputClosed(int /*fd*/) {
  return false;
}

bool enableTerminalEscapes() {
  const HANDLE console = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(console, &mode)) {
    return false;  // NUL or another device that is no console
  }
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
    return true;
  }
  if (!::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return false;  // a console older than Windows 10
  }
  g_savedMode = mode;
  std::atexit(restoreConsoleMode);
  return true;
}

std::string signalName(int signal) {
  return texts::cli::signalNumber(signal);
}

// A closed console window (CTRL_CLOSE_EVENT) ends the program within seconds
// whatever the handler does, so only Ctrl-C is watched here.
void watchInterrupts(std::function<void(int count)> onInterrupt,
                     std::function<void(int signal)> /*onTerminate*/) {
  g_onInterrupt = std::move(onInterrupt);
  ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

// Only Ctrl-Cs come this way: no Windows program is asked to end by a byte.
void watchRelayedSignals(int fd) {
  g_relay.start(fd, [](const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (bytes[i] == SIGINT) {
        interrupted();
      }
    }
  });
}

}  // namespace kvcli
