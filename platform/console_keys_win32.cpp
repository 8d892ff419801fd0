// The station's keys in a Windows console: input without line editing or
// echo, so that a key comes as it is typed; Ctrl-C still reaches the
// program's handler (processed input is kept).

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/input_thread.h"

namespace kvcli {

namespace {

DWORD g_ownMode = 0;  // the console's input mode as it was found

void putOwnMode() {
  ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), g_ownMode);
}

// Joined when the program ends, after main() has returned.
kv::InputThread g_keyReader;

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
  return g_keyReader.start(_fileno(stdin),
                           [onKey = std::move(onKey)](const char* keys, size_t count) {
                             for (size_t i = 0; i < count; ++i) {
                               onKey(keys[i]);
                             }
                           });
}

}  // namespace kvcli
