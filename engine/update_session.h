#pragma once
// The start of an update and the release after it, shared by the window
// program and the command line so that both do the same steps in the same
// order. Showing messages is left to the caller.

#include <functional>
#include <optional>
#include <string>

#include "messages.h"

// Opens the image and the log, the port, and sends "at\r" and
// "!!download2cf\r". On failure, what was opened is released again (the log
// stays on disk) and the outcome says which step failed.
StartOutcome startUpdate(const std::string& motPath, bool motChosen,
                         const std::optional<std::string>& comPort);

// Starts the upload worker (g_uploadResult reset to 0 first). False when no
// thread could be made; releaseAfterFailedWorkerStart() then frees the rest.
bool startUploadWorker();
// The 0 ms poll of the worker started above.
bool uploadWorkerEnded();
void releaseAfterFailedWorkerStart();

struct FinishSteps {
  std::function<void()> stopTimer;             // may be empty
  std::function<void(int result)> showResult;  // may be empty
};

struct FinishReport {
  int result = 0;
  bool logDeleted = false;
  std::string logDeleteError;  // set when a success's log could not be removed
};

// After the worker has ended: closes its handle, the port, shows the result,
// closes the log (deleting it after result 1) and the image.
FinishReport finishUpdate(const FinishSteps& steps);
