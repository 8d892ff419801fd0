#pragma once
// The record line of a port's process that could not write its own: the
// batch and the station write it when the process could not be started, or
// when a signal ended it before it printed its result.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/single/options.h"

namespace kvcli {

struct UnreportedEnd {
  std::string port;
  std::chrono::system_clock::time_point start;
  int signal = 0;           // what ended the process; 0 when it could not be started
  std::string why;          // the message the batch or station shows for it
  int32_t linesSent = 0;    // the last count the process told
  std::string keptLog;      // the log it left behind, when it left one
  std::string stationName;  // and the slot and try, for a station's
  int slot = 0;
  int tryNumber = 0;
};

// The end of a process that signal `signal` ended, with exit status
// `status`, before it printed its result; `linesSent` as it last told.
UnreportedEnd killedEnd(const std::string& port, std::chrono::system_clock::time_point start,
                        int signal, int status, int32_t linesSent);
// The log a process left at `logPath`, made absolute; none when it left none.
std::optional<std::string> keptLogOf(const std::string& logPath);

// Empty when written (or the options record nothing); otherwise why not.
std::string recordUnreported(const Options& options, const UnreportedEnd& end);

}  // namespace kvcli
