/*
 * Turns the outcome of a start or an update into a Japanese text for the user or a short English
 * name for scripts. These are plain lookups without shared state, and a null message means there
 * is nothing to show. No switch has a default, so a compiler that warns about unhandled
 * enumerators can point out a new one; a value matching no case reaches the return below its
 * switch.
 */
#include "engine/messages.h"

#include "texts/ja.h"

const char* startFailureMessage(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::Ready:
      return nullptr;
    case StartOutcome::NoImage:
      return texts::ja::kNoMotFile;
    case StartOutcome::NoPortSelected:
    case StartOutcome::PortOpenFailed:
      return texts::ja::kPortNotOpened;
    case StartOutcome::CommandFailed:
      return texts::ja::kCommandFailed;
  }
  return nullptr;
}

const char* resultMessage(UploadResult result) {
  switch (result) {
    case UploadResult::NotStored:
      return texts::ja::kNotStored;
    case UploadResult::Updated:
      return texts::ja::kUpdated;
    case UploadResult::ResetFailed:
      return texts::ja::kResetFailed;
    case UploadResult::SumError:
      return texts::ja::kSumError;
    case UploadResult::Error:
      return texts::ja::kError;
    case UploadResult::DownloadError:
      return texts::ja::kDownloadError;
    case UploadResult::NoVerdict:
      return texts::ja::kNoVerdict;
    case UploadResult::EraseTimeout:
      return texts::ja::kEraseTimeout;
    case UploadResult::WorkerNotStarted:
      return texts::ja::kWorkerNotStarted;
  }
  return nullptr;
}

// The range check comes first, so 8 or -1 gives nullptr; a named result goes to the UploadResult
// overload, not back here.
const char* resultMessage(int result) {
  const auto named = uploadResultFrom(result);
  return named ? resultMessage(*named) : nullptr;
}

const char* outcomeName(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::Ready:
      return "ready";
    case StartOutcome::NoImage:
      return "image-or-log-unavailable";
    case StartOutcome::NoPortSelected:
    case StartOutcome::PortOpenFailed:
      return "port-open-failed";
    case StartOutcome::CommandFailed:
      return "no-answer";
  }
  return "unknown";
}

// The stop flag matters only for a failed ending: an update that completed despite a stop request
// is still "updated".
const char* outcomeNameForResult(UploadResult result, bool stoppedByUser) {
  switch (endingOf(result)) {
    case UploadEnding::Updated:
      return "updated";
    case UploadEnding::NotStarted:
      return "worker-not-started";
    case UploadEnding::Failed:
      break;
  }
  return stoppedByUser ? "stopped" : "transfer-failed";
}
