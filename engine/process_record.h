#pragma once
// The record line of an update whose own process could not write it: one
// that could not be started, or that a signal ended before it wrote its
// line (SIGKILL). The program that started the process writes it, so that
// every update that was started, or refused before it started, has its line.

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/update_session.h"

struct ProcessEnd {
  std::chrono::system_clock::time_point start;
  std::chrono::system_clock::time_point end;
  std::string resultName;  // "process-failed", "process-ended"
  std::string error;       // why, as the front end tells it
  std::string stopSignal;  // the signal that ended the process, when one did
  int32_t linesSent = 0;   // as far as the process told
  std::string keptLog;     // the log it left, when it left one
  UpdateCause cause = UpdateCause::ProcessFailed;  // the same as resultName, as a fact
};

// Adds the line for `request` (its record settings, image, port and station
// slot) to the record. Empty when it was written, or the request records
// nothing; otherwise why not, for a warning.
std::string recordProcessEnd(const UpdateRequest& request, const ProcessEnd& end);
