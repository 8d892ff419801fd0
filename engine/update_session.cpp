#include "engine/update_session.h"

#include <chrono>

#include "engine/protocol.h"
#include "engine/update_job.h"
#include "engine/update_record.h"
#include "image/image_facts.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/port_selector.h"
#include "platform/serial_port.h"
#include "texts/en.h"

namespace {

// What the record of the update under way keeps from its start.
struct RecordContext {
  UpdateRequest request;
  std::chrono::system_clock::time_point start;
  std::optional<kv::image::ImageFacts> facts;
  kv::SerialDevice identity;  // of the port, once it was opened
};

RecordContext& recordContext() {
  static RecordContext context;
  return context;
}

void beginRecord(const UpdateRequest& request) {
  RecordContext& context = recordContext();
  context.request = request;
  context.start = std::chrono::system_clock::now();
  context.facts.reset();
  if (request.record && request.image) {
    context.facts = kv::image::readImageFacts(*request.image);
  }
}

// The first reason the outcome holds, in the order the steps ran.
std::string reasonOf(const UpdateOutcome& outcome) {
  for (const std::string* reason : {&outcome.identityError, &outcome.imageError, &outcome.logError,
                                    &outcome.portError, &outcome.transferError}) {
    if (!reason->empty()) {
      return *reason;
    }
  }
  return {};
}

void nameEnding(const UpdateOutcome& outcome, UpdateRecordEntry& entry) {
  if (outcome.start != StartOutcome::Ready) {
    entry.resultName = outcome.identityChanged ? "identity-changed" : outcomeName(outcome.start);
    entry.message = startFailureMessage(outcome.start);
    return;
  }
  const UploadResult result = outcome.result.value_or(UploadResult::NotStored);
  entry.result = static_cast<int>(result);
  entry.resultName = outcomeNameForResult(result, outcome.stoppedByUser);
  entry.message = resultMessage(result);
  if (result != UploadResult::Updated) {
    entry.failingLine = outcome.linesSent;
  }
}

// Adds the update's line to the record once the log's fate is known; a
// record that cannot be written becomes a warning of the outcome. `end` is
// when the update ended, before any time the user took to read its result;
// `logToGo`: a success's log, still there, is about to be removed.
void writeRecord(UpdateOutcome& outcome, const std::string& resultName = {},
                 std::chrono::system_clock::time_point end = std::chrono::system_clock::now(),
                 bool logToGo = false) {
  const RecordContext& context = recordContext();
  if (!context.request.record) {
    return;
  }
  const UpdateJob& job = g_job;
  UpdateRecordEntry entry;
  entry.start = context.start;
  entry.end = end;
  entry.program = context.request.program;
  entry.port = context.request.port.value_or(std::string());
  entry.device = outcome.device;
  if (!outcome.identity.devicePath.empty()) {
    entry.identity = outcome.identity;
  }
  entry.image = context.request.image ? kv::absolutePath(*context.request.image) : std::string();
  entry.facts = context.facts;
  nameEnding(outcome, entry);
  if (!resultName.empty()) {
    entry.resultName = resultName;
    entry.message.clear();  // the system has no text for it; the reason says it
  }
  entry.error = reasonOf(outcome);
  entry.linesSent = outcome.linesSent;
  if (outcome.start == StartOutcome::Ready) {
    entry.resends = job.m_nResends;
    entry.linesUnacknowledged = job.m_nUnackedLines;
    entry.eraseReplies = job.m_nEraseReplies;
  }
  entry.stoppedByUser = outcome.stoppedByUser;
  entry.stationName = context.request.stationName;
  entry.slot = context.request.slot;
  entry.tryNumber = context.request.tryNumber;
  // Whatever the result: a success's log stays where the result could not be
  // told or the log could not be removed.
  if (!logToGo && outcome.logError.empty() && !outcome.logDeleted && !outcome.logPath.empty() &&
      kv::isRegularFile(outcome.logPath)) {
    entry.keptLog = kv::absolutePath(outcome.logPath);
  }
  if (std::string error = appendRecord(context.request.recordPath, entry, outcome.recordPath);
      !error.empty()) {
    outcome.warnings.push_back(std::move(error));
  }
}

// The device went away: it hung up or was unplugged.
bool portLost(const UpdateJob& job) {
  return job.m_hComm && job.m_hComm->lastError() == kv::PortError::Disconnected;
}

// The device a port named by what it is (usb:..., serial:...) leads to now;
// none for a name that says where the port is.
std::optional<kv::SerialDevice> choosePort(const std::string& port, UpdateOutcome& outcome) {
  if (!kv::isPortSelector(port)) {
    return std::nullopt;
  }
  kv::PortSelection selection = kv::selectPort(port, kv::listSerialDevices(kv::deviceSources()));
  outcome.identityError = std::move(selection.error);
  return selection.device;
}

// A device other than the one chosen behind the port (an adapter re-plugged,
// a hub changed) must not get the image: the identity is read again once the
// port is ours, just before the first byte.
bool stillTheChosenDevice(const std::optional<kv::SerialDevice>& chosen, UpdateOutcome& outcome) {
  if (!chosen || kv::sameDevice(*chosen, outcome.identity)) {
    return true;
  }
  outcome.identityChanged = true;
  outcome.identityError = texts::en::deviceNoLongerChosen(outcome.device, kv::identityText(*chosen),
                                                          kv::identityText(outcome.identity));
  return false;
}

void noteLatency(UpdateOutcome& outcome) {
  const kv::SerialDevice& device = outcome.identity;
  if (device.latencyTimerMs > kv::kSlowLatencyTimerMs) {
    outcome.warnings.push_back(texts::en::slowAdapter(device.devicePath, device.latencyTimerMs,
                                                      kv::latencyAdvice(device)));
  }
}

StartOutcome openAndGreet(UpdateJob& job, const std::optional<std::string>& port,
                          UpdateOutcome& outcome) {
  if (!job.OpenFiles(job.m_strMotPath, job.m_bMotChosen)) {
    return StartOutcome::NoImage;
  }
  if (!port) {
    return StartOutcome::NoPortSelected;
  }
  const std::optional<kv::SerialDevice> chosen = choosePort(*port, outcome);
  if (!outcome.identityError.empty()) {
    return StartOutcome::PortOpenFailed;
  }
  job.m_strComPort = chosen ? chosen->devicePath : *port;
  if (!job.OpenPort(job.m_strComPort)) {
    return StartOutcome::PortOpenFailed;
  }
  outcome.device = job.m_portOpen.devicePath;
  outcome.identity = kv::readSerialDevice(outcome.device);
  if (!stillTheChosenDevice(chosen, outcome)) {
    return StartOutcome::PortOpenFailed;
  }
  noteLatency(outcome);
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
// log that cannot go must not stop the rest), the image. The record's line
// is written before the result is shown: a failure's log stays, and a
// window's result box may stay up until the program is killed, which must not
// cost the line. Only where the front end may still keep a success's log
// with a closing note (its output gone) is the line written after that is
// decided, so that it names the log; showing the result there does not wait
// for anyone.
void release(UpdateOutcome& outcome, const FinishSteps& steps, const ClosingNote& closingNote) {
  UpdateJob& job = g_job;
  job.ClosePort();
  const auto end = std::chrono::system_clock::now();
  const bool recordFirst = outcome.result != UploadResult::Updated || !closingNote;
  if (recordFirst) {
    writeRecord(outcome, {}, end, outcome.result == UploadResult::Updated);
  }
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
  if (!recordFirst) {
    writeRecord(outcome, {}, end);
  }
}

// Creating the log truncates it, and its entries go wherever it leads: a log
// that is the image would destroy the image, one that is the port would talk
// to the device. Files are compared, not names.
std::string logClash(const UpdateRequest& request, const std::string& logPath) {
  if (request.image && kv::sameFile(logPath, *request.image)) {
    return texts::en::logIsTheImage(*request.image);
  }
  if (request.port) {
    const std::string device = kv::resolvePortName(*request.port);
    if (!device.empty() && kv::sameFile(logPath, device)) {
      return texts::en::logIsThePortsDevice(*request.port);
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
      if (!outcome.identityError.empty()) {
        outcome.portError = outcome.identityError;
        outcome.portFailure = kv::PortError::NotFound;
        break;
      }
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

UpdateOutcome recordRefusedImage(const UpdateRequest& request, const std::string& why) {
  beginRecord(request);
  UpdateOutcome outcome;
  outcome.start = StartOutcome::NoImage;
  outcome.imageError = why;
  writeRecord(outcome, "image-refused");
  return outcome;
}

UpdateOutcome startUpdate(const UpdateRequest& request) {
  UpdateJob& job = g_job;
  beginRecord(request);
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
    writeRecord(outcome);
    return outcome;
  }
  outcome.start = openAndGreet(job, request.port, outcome);
  recordContext().identity = outcome.identity;
  outcome.linesTotal = job.m_nLineTotal.load();
  outcome.logKeepError = job.m_logFile.keepError();
  const bool portTried =
      outcome.start == StartOutcome::PortOpenFailed || outcome.start == StartOutcome::CommandFailed;
  if ((portTried || outcome.start == StartOutcome::Ready) && outcome.identityError.empty()) {
    outcome.device = job.m_portOpen.devicePath;
  }
  noteStartFailure(outcome, job);
  // After OpenFiles failed nothing is open, and nothing is closed.
  if (outcome.start != StartOutcome::Ready && outcome.start != StartOutcome::NoImage) {
    release(outcome, FinishSteps{}, {});
  } else if (outcome.start == StartOutcome::NoImage) {
    writeRecord(outcome);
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
  outcome.identity = recordContext().identity;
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
