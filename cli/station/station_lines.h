#pragma once
// The station's --json line for one try of a board.

#include <string>
#include <string_view>

namespace kvcli {

// Where a try ran, added to the process's own object.
struct TryPlace {
  std::string station;
  int slot = 0;
  int tries = 0;
  std::string port;
};

// The process's object (`rawReport`, as it printed it) with `place` added, on
// one line without LF; a "process-failed" object when it printed none, its
// cause saying whether a signal (`endSignal`, 0 for none) ended it.
std::string stationTryJson(std::string_view rawReport, int exitStatus, int endSignal,
                           const TryPlace& place);

}  // namespace kvcli
