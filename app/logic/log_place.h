#pragma once
// Where the window program's log goes: the working folder, as it always has;
// when that folder cannot take it (it is not writable, or its log belongs to
// another running instance), the user's own folder, under a name that no
// other instance holds. Two windows never write to one log.

#include <string>

#include "engine/update_session.h"

struct LogPlace {
  std::string path;       // the log of the last start, as the engine names it
  std::string usual;      // the working folder's log, tried first
  bool fellBack = false;  // the usual place could not take the log
};

// Starts the update with its log in the first place that takes it: `usual`
// first, then the user's folder. On return lastLogPlace() says where.
UpdateOutcome startInLogPlace(UpdateRequest request, const std::string& usual);
const LogPlace& lastLogPlace();

// `detail` (may be empty) with the log's full path after it, and why it is
// not in the working folder when it is not.
std::string withLogPlace(const std::string& detail, const std::string& logPath);
