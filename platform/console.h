#pragma once
// What the command line needs of its console: whether stderr is a terminal,
// how wide it is, and Ctrl-C. One implementation per platform.

#include <functional>
#include <string>

namespace kvcli {

bool stderrIsTerminal();
// Columns of the terminal on stderr; 80 when it cannot be told.
int terminalWidth();
// Its rows; 24 when they cannot be told.
int terminalHeight();
// True when nothing reads the standard stream `fd` (1 or 2) any more: a pipe
// whose reader has gone, a terminal that was hung up. False when it cannot be
// told.
bool outputClosed(int fd);
// Makes the terminal on stderr take the cursor's escape sequences (up n lines,
// wipe to the line's end) until the program ends; false when it cannot (a
// Windows console that does not know them would print them as they are).
bool enableTerminalEscapes();

// From now on, every Ctrl-C calls `onInterrupt` with the number of Ctrl-Cs so
// far (1, 2, ...) on a thread of its own, never inside a signal handler, so
// that it may print and set flags; a request to end the program (SIGTERM)
// or a hang-up of the terminal (SIGHUP, kHangUp) calls `onTerminate` with the
// signal's number on the same thread.
// Call once.
void watchInterrupts(std::function<void(int count)> onInterrupt,
                     std::function<void(int signal)> onTerminate);
// Also takes the signals passed on through `fd` as if they had come to this
// process: a byte per signal, its number (SIGINT's, 2, for a Ctrl-C). The
// batch that starts this process passes the user's Ctrl-Cs on that way (on
// its standard input): signals sent before the process runs again are merged
// into one, bytes in a pipe are not. The end of the input ends nothing but the
// watching. Call after watchInterrupts.
void watchRelayedSignals(int fd);
// Calls `onKey` with each byte typed at the terminal on stdin as soon as it is
// typed, on a thread of its own, until the program ends. The terminal is set
// to pass keys on one by one without echoing them (Ctrl-C still interrupts)
// and gets its own mode back however the program leaves it: its end, a signal
// that ends it, or Ctrl-Z (until it is continued in the foreground). False,
// changing nothing, when stdin is no terminal. Call once.
bool watchKeys(std::function<void(char key)> onKey);
// SIGHUP's number on every POSIX system: the terminal went away. No Windows
// signal has it.
inline constexpr int kHangUp = 1;

// "SIGTERM" for messages.
std::string signalName(int signal);

}  // namespace kvcli
