#pragma once
// The command line's commands. Each prints to the streams it is given and
// returns the exit status.

#include <ostream>
#include <span>
#include <string_view>

#include "cli/single/options.h"

namespace kvcli {

// Where a command prints, and whether stderr is a terminal (for the bar).
struct Console {
  std::ostream& out;
  std::ostream& err;
  bool terminal = false;
  int width = 80;
  // Asked again while the bar is up, so that it follows a resized terminal;
  // none keeps `width`.
  int (*measureWidth)() = nullptr;
  // `out` and `err` are the process's stdout and stderr, whose readers can be asked after.
  bool standardStreams = false;
  // Rows of the terminal, asked at each drawing of the batch's lines; none: 24.
  int (*measureHeight)() = nullptr;
};

// The process's stdout and stderr, and the terminal behind stderr.
Console processConsole();

// One firmware update through the engine, from the opening steps to the
// release after the transfer.
int runUpdate(const Options& options, Console& console);
int runCheck(const Options& options, Console& console);
int runListPorts(const Options& options, Console& console);

// The whole program: `args` without the program name.
int runMain(std::span<const std::string_view> args, Console& console);

}  // namespace kvcli
