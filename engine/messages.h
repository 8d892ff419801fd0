#pragma once
// Which of the system's texts the user sees for the outcome of a start or of
// an update (the texts themselves are in texts/ja.h).

#include "engine/results.h"

enum class StartOutcome {
  Ready,           // handshake done: the transfer can begin
  NoImage,         // no file chosen, image unreadable, or log not creatable
  NoPortSelected,  // no entry of the port list selected
  PortOpenFailed,
  CommandFailed,  // "at\r" or "!!download2cf\r" got no answer
};

// Message for a failed start; nullptr for Ready.
const char* startFailureMessage(StartOutcome outcome);
const char* resultMessage(UploadResult result);
// Message for the number a worker stored; nullptr for a number outside 0 to 7.
const char* resultMessage(int result);
// Short names of how an update ended, for scripts and the update record:
// "ready", "image-or-log-unavailable", "port-open-failed", "no-answer";
// "updated", "worker-not-started", "stopped", "transfer-failed".
const char* outcomeName(StartOutcome outcome);
const char* outcomeNameForResult(UploadResult result, bool stoppedByUser);
