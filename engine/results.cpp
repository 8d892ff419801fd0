/*
 * Checks a stored number before it becomes an UploadResult, and reduces the results to three
 * endings.
 */
#include "engine/results.h"

std::optional<UploadResult> uploadResultFrom(int code) {
  // Must precede the cast, which accepts numbers that name no result.
  if (code < 0 || code > 7) {
    return std::nullopt;
  }
  return static_cast<UploadResult>(code);
}

UploadEnding endingOf(UploadResult result) {
  switch (result) {
    case UploadResult::Updated:
      return UploadEnding::Updated;
    case UploadResult::WorkerNotStarted:
      return UploadEnding::NotStarted;
    case UploadResult::NotStored:
    // The image was accepted, but without the restart the update counts as failed.
    case UploadResult::ResetFailed:
    case UploadResult::SumError:
    case UploadResult::Error:
    case UploadResult::DownloadError:
    case UploadResult::NoVerdict:
    case UploadResult::EraseTimeout:
      return UploadEnding::Failed;
  }
  return UploadEnding::Failed;
}
