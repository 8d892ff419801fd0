#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "console.h"

namespace kvcli {

namespace {

constexpr int kDefaultWidth = 80;

std::function<void(int)> g_onInterrupt;
std::atomic<int> g_interrupts{0};

// The system calls this on a thread of its own, so it may do real work.
BOOL WINAPI onConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) {
    return FALSE;
  }
  g_onInterrupt(g_interrupts.fetch_add(1) + 1);
  return TRUE;
}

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

std::string signalName(int signal) {
  return "signal " + std::to_string(signal);
}

// A closed console window (CTRL_CLOSE_EVENT) ends the program within seconds
// whatever the handler does, so only Ctrl-C is watched here.
void watchInterrupts(std::function<void(int count)> onInterrupt,
                     std::function<void(int signal)> /*onTerminate*/) {
  g_onInterrupt = std::move(onInterrupt);
  ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

// The batch does not run on Windows: nothing is passed on.
void watchRelayedSignals(int /*fd*/) {}

}  // namespace kvcli
