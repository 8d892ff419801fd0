#pragma once
// The results of one exchange and of one transfer, by name. The numbers are
// the ones SendCommand, SendMotData and g_uploadResult have always carried, so
// the plain integers outside keep their meaning.

#include <optional>

enum class ExchangeResult {
  NoAnswer = 0,  // the wait ran out; "[INTERVAL OVER]" is in the log
  Answered = 1,
  SumError = 3,       // the device said "SUM ERROR"
  Error = 4,          // the device said "ERROR"
  DownloadError = 5,  // the device said "DOWNLOAD ERROR": its verdict on the image
  EraseTimeout = 7,   // a sector erase began and did not end in time
};

enum class UploadResult {
  NotStored = 0,  // the reset value: no worker stored a result
  Updated = 1,
  ResetFailed = 2,  // the image went in, the restart got no answer
  SumError = 3,
  Error = 4,
  DownloadError = 5,  // the device rejected the whole image
  NoVerdict = 6,      // no verdict on the image came (or the transfer was cut short)
  EraseTimeout = 7,
  // The worker could not be started. Never stored by a worker, so it has a
  // number outside the table.
  WorkerNotStarted = -1,
};

// The named result of what a worker stored; none for a number outside 0 to 7.
std::optional<UploadResult> uploadResultFrom(int code);

// What a result means for the one who started the update.
enum class UploadEnding {
  Updated,
  NotStarted,  // nothing was sent
  Failed,      // the device may hold part of an image
};
UploadEnding endingOf(UploadResult result);
