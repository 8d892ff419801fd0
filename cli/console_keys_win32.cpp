// The station's keys in a Windows console: input without line editing or
// echo, so that a key comes as it is typed; Ctrl-C still reaches the
// program's handler (processed input is kept).

#include <windows.h>

#include <cstdlib>
#include <thread>

#include "cli/console.h"

namespace kvcli {

namespace {

DWORD g_ownMode = 0;  // the console's input mode as it was found

void putOwnMode() {
  ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), g_ownMode);
}

void readKeys(HANDLE input, const std::function<void(char)>& onKey) {
  char keys[16];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(input, keys, sizeof keys, &got, nullptr)) {
      // A Ctrl-C can end a console read with nothing; it is no end of input.
      if (::GetLastError() == ERROR_OPERATION_ABORTED) {
        continue;
      }
      return;
    }
    for (DWORD i = 0; i < got; ++i) {
      onKey(keys[i]);
    }
  }
}

}  // namespace

// A console window closed or a process ended from outside leaves no console
// for the mode to matter to; Ctrl-C ends the program through its exit.
bool watchKeys(std::function<void(char key)> onKey) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE || input == nullptr || !::GetConsoleMode(input, &g_ownMode)) {
    return false;  // a pipe, a file, NUL: no console
  }
  const DWORD keysMode = (g_ownMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) |
                         ENABLE_PROCESSED_INPUT;
  if (!::SetConsoleMode(input, keysMode)) {
    return false;
  }
  std::atexit(putOwnMode);
  std::thread([input, onKey = std::move(onKey)] { readKeys(input, onKey); }).detach();
  return true;
}

}  // namespace kvcli
