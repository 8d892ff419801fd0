#include "update_session.h"

#include "files.h"
#include "protocol.h"
#include "serial_port.h"
#include "update_job.h"

namespace {

// The device went away: it hung up or was unplugged.
bool portLost(const UpdateJob& job) {
  return job.m_hComm && job.m_hComm->lastError() == kv::PortError::Disconnected;
}

StartOutcome openAndGreet(UpdateJob& job, const std::optional<std::string>& port) {
  if (!job.OpenFiles(job.m_strMotPath, job.m_bMotChosen)) {
    return StartOutcome::NoImage;
  }
  if (!port) {
    return StartOutcome::NoPortSelected;
  }
  job.m_strComPort = *port;
  if (!job.OpenPort(job.m_strComPort)) {
    return StartOutcome::PortOpenFailed;
  }
  if (job.Exchange(protocol::kAttention, sizeof protocol::kAttention - 1) ==
          ExchangeResult::NoAnswer ||
      job.Exchange(protocol::kStartDownload, sizeof protocol::kStartDownload - 1) ==
          ExchangeResult::NoAnswer) {
    return StartOutcome::CommandFailed;
  }
  return StartOutcome::Ready;
}

// What every way out of an update that got past the opening of the files
// shares: the port, the result shown, the log (removed after a success; a
// log that cannot go must not stop the rest), the image.
void release(UpdateOutcome& outcome, const FinishSteps& steps, const ClosingNote& closingNote) {
  UpdateJob& job = g_job;
  job.ClosePort();
  if (steps.showResult) {
    steps.showResult(outcome);
  }
  const std::string note = closingNote ? closingNote(outcome) : std::string();
  if (!note.empty() && job.m_logFile.isOpen()) {
    job.m_logFile.write(note);
  }
  job.m_logFile.close();
  // Only a plain file is removed: a log sent to a device (/dev/null) stays.
  if (outcome.result == UploadResult::Updated && note.empty() &&
      kv::isRegularFile(job.m_strLogPath)) {
    outcome.logDeleted = kv::removeFile(job.m_strLogPath, outcome.logDeleteError);
  }
  job.m_motFile.close();
  if (job.m_logFile.writeFailed()) {
    outcome.logWriteError = job.m_logFile.errorText();
  }
}

// Creating the log truncates it, and its entries go wherever it leads: a log
// that is the image would destroy the image, one that is the port would talk
// to the device. Files are compared, not names.
std::string logClash(const UpdateRequest& request, const std::string& logPath) {
  if (request.image && kv::sameFile(logPath, *request.image)) {
    return "it is the image " + *request.image + " itself";
  }
  if (request.port) {
    const std::string device = kv::resolvePortName(*request.port);
    if (!device.empty() && kv::sameFile(logPath, device)) {
      return "it is the port " + *request.port + "'s device";
    }
  }
  return {};
}

void noteStartFailure(UpdateOutcome& outcome, const UpdateJob& job) {
  switch (outcome.start) {
    case StartOutcome::NoImage:
      outcome.imageError = job.m_strImageError;
      outcome.logError = job.m_logFile.errorText();
      break;
    case StartOutcome::PortOpenFailed:
      outcome.portError = job.m_portOpen.message;
      outcome.portFailure = job.m_portOpen.error;
      break;
    case StartOutcome::CommandFailed:
      outcome.portFailure = portLost(job) ? kv::PortError::Disconnected : kv::PortError::None;
      break;
    case StartOutcome::NoPortSelected:
    case StartOutcome::Ready:
      break;
  }
}

}  // namespace

void noteImageChoice(const std::optional<std::string>& image) {
  g_job.m_strMotPath = image.value_or(std::string());
  g_job.m_bMotChosen = image.has_value();
}

UpdateOutcome startUpdate(const UpdateRequest& request) {
  UpdateJob& job = g_job;
  // A stop asked for in an earlier update must not cut this one's exchanges short.
  job.m_bStopRequested = false;
  noteImageChoice(request.image);
  if (request.logPath) {
    job.m_strLogPath = *request.logPath;
  }
  UpdateOutcome outcome;
  outcome.logPath = job.m_strLogPath;
  outcome.logError = logClash(request, job.m_strLogPath);
  if (!outcome.logError.empty()) {
    outcome.start = StartOutcome::NoImage;  // nothing opened, nothing to close
    return outcome;
  }
  outcome.start = openAndGreet(job, request.port);
  outcome.linesTotal = job.m_nLineTotal.load();
  outcome.logKeepError = job.m_logFile.keepError();
  const bool portTried =
      outcome.start == StartOutcome::PortOpenFailed || outcome.start == StartOutcome::CommandFailed;
  if (portTried || outcome.start == StartOutcome::Ready) {
    outcome.device = job.m_portOpen.devicePath;
  }
  noteStartFailure(outcome, job);
  // After OpenFiles failed nothing is open, and nothing is closed.
  if (outcome.start != StartOutcome::Ready && outcome.start != StartOutcome::NoImage) {
    release(outcome, FinishSteps{}, {});
  }
  return outcome;
}

bool startUploadWorker() {
  g_uploadResult = 0;
  g_job.m_bStopRequested = false;
  g_job.m_bErasing = false;
  g_hUploadThread = kv::startWorker(UploadThreadProc, nullptr, &g_dwUploadThreadId);
  return g_hUploadThread != nullptr;
}

bool uploadWorkerEnded() {
  return kv::workerHasEnded(g_hUploadThread);
}

void requestStop() {
  g_job.m_bStopRequested = true;
}

UpdateOutcome finishUpdate(const FinishSteps& steps, const ClosingNote& closingNote) {
  UpdateJob& job = g_job;
  if (steps.workerStarted) {
    kv::closeWorker(g_hUploadThread);
    g_hUploadThread = nullptr;
  }
  if (steps.stopTimer) {
    steps.stopTimer();
  }
  UpdateOutcome outcome;
  outcome.device = job.m_portOpen.devicePath;
  outcome.logPath = job.m_strLogPath;
  outcome.linesTotal = job.m_nLineTotal.load();
  if (steps.workerStarted) {
    outcome.result = uploadResultFrom(g_uploadResult.load());
    outcome.linesSent = job.m_nLineNo.load();
    outcome.transferError = job.m_strTransferError;
    outcome.linesUnacknowledged = job.m_nUnackedLines;
    outcome.stoppedByUser =
        job.m_bStopRequested.load() && outcome.result == UploadResult::NoVerdict;
    outcome.imageError = job.m_motFile.errorText();
    if (portLost(job)) {
      outcome.portFailure = kv::PortError::Disconnected;
    }
  } else {
    // What the job holds of a transfer belongs to an earlier one.
    outcome.result = UploadResult::WorkerNotStarted;
  }
  release(outcome, steps, closingNote);
  return outcome;
}
