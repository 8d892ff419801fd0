#pragma once
// The window program's command line: what --help and --version print, and
// the usage errors of a line it cannot run.

#include <string>

namespace texts::app {

std::string usage();
std::string version();
// One line for usage errors, pointing at --help.
inline constexpr char kUsageHint[] = "Try 'kvuploader --help' for more information.";
// "kvuploader: <error>"; `option` as written.
std::string unknownOption(const std::string& option);
std::string needsValue(const std::string& option);

}  // namespace texts::app
