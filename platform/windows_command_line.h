#pragma once
// A Windows program gets its arguments as one line that its C runtime splits
// again: quotes group, and backslashes count only before a quote. This writes
// the line that splits back into the arguments given, whatever they hold.

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// `arg` as it must stand in the line: as it is when nothing in it needs
// quoting, else in quotes, with its quotes and the backslashes before them
// (or before the closing quote) doubled so that they come back as they were.
std::string quoteWindowsArgument(std::string_view arg);
// The arguments quoted and joined by spaces; the first is the program.
std::string windowsCommandLine(const std::vector<std::string>& args);

}  // namespace kv
