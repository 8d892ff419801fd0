#include "engine/update_session.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "engine/failure_details.h"
#include "engine/file_clash.h"
#include "engine/protocol.h"
#include "engine/session_hold.h"
#include "engine/update_job.h"
#include "engine/update_record.h"
#include "image/image_facts.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/port_selector.h"
#include "platform/record_file.h"
#include "platform/serial_port.h"
#include "texts/en.h"

namespace {

// What the record of the update under way keeps from its start. A signal's
// thread reads and adds to it while the update runs: under the lock.
struct RecordContext {
  std::mutex lock;
  bool begun = false;
  bool written = false;  // its line is in the record: one line per update
  UpdateRequest request;
  std::chrono::system_clock::time_point start;
  std::optional<kv::image::ImageFacts> facts;
  kv::SerialDevice identity;  // of the port, once it was opened
  std::string logPath;        // the job's, once the start has set it
  std::vector<std::string> signals;
  std::string stopSignal;
};

RecordContext& recordContext() {
  static RecordContext context;
  return context;
}

void beginRecord(const UpdateRequest& request) {
  std::optional<kv::image::ImageFacts> facts;
  if (request.record && request.image) {
    facts = kv::image::readImageFacts(*request.image);
  }
  RecordContext& context = recordContext();
  const std::lock_guard<std::mutex> hold(context.lock);
  context.begun = true;
  context.written = false;
  context.request = request;
  context.start = std::chrono::system_clock::now();
  context.facts = std::move(facts);
  context.identity = {};
  context.logPath.clear();
  context.signals.clear();
  context.stopSignal.clear();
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
  entry.cause = causeOf(outcome);
  entry.failingLine = failingLineOf(outcome);
  if (outcome.start != StartOutcome::Ready) {
    entry.resultName = outcome.identityChanged ? "identity-changed" : outcomeName(outcome.start);
    entry.message = startFailureHeadline(outcome);
    return;
  }
  const UploadResult result = outcome.result.value_or(UploadResult::NotStored);
  entry.result = static_cast<int>(result);
  entry.resultName = outcomeNameForResult(result, outcome.stoppedByUser);
  entry.message = resultMessage(result);
}

// The update's line as the outcome tells it. `end` is when the update
// ended, before any time the user took to read its result; `logToGo`: a
// success's log, still there, is about to be removed.
UpdateRecordEntry recordEntry(const RecordContext& context, const UpdateOutcome& outcome,
                              const std::string& resultName,
                              std::chrono::system_clock::time_point end, bool logToGo) {
  UpdateRecordEntry entry;
  entry.start = context.start;
  entry.end = end;
  entry.program = context.request.program;
  entry.port = context.request.port.value_or(std::string());
  entry.device = outcome.device;
  if (!outcome.identity.devicePath.empty()) {
    entry.identity = outcome.identity;
  }
  const std::optional<std::string>& image =
      context.request.imageName ? context.request.imageName : context.request.image;
  entry.image = image ? kv::absolutePath(*image) : std::string();
  entry.facts = context.facts;
  nameEnding(outcome, entry);
  if (!resultName.empty()) {
    entry.resultName = resultName;
    entry.message.clear();  // the system has no text for it; the reason says it
  }
  entry.error = reasonOf(outcome);
  entry.linesSent = outcome.linesSent;
  entry.stoppedByUser = outcome.stoppedByUser && outcome.stopSignal.empty();
  entry.stopSignal = outcome.stopSignal;
  entry.signals = context.signals;
  entry.stationName = context.request.stationName;
  entry.slot = context.request.slot;
  entry.tryNumber = context.request.tryNumber;
  // Whatever the result: a success's log stays where the result could not be
  // told or the log could not be removed.
  if (!logToGo && outcome.logError.empty() && !outcome.logDeleted && !outcome.logPath.empty() &&
      kv::isRegularFile(outcome.logPath)) {
    entry.keptLog = kv::absolutePath(outcome.logPath);
  }
  return entry;
}

// Adds the update's line to the record once the log's fate is known, once;
// a record that cannot be written becomes a warning of the outcome.
void writeRecord(UpdateOutcome& outcome, const std::string& resultName = {},
                 std::chrono::system_clock::time_point end = std::chrono::system_clock::now(),
                 bool logToGo = false) {
  RecordContext& context = recordContext();
  const std::lock_guard<std::mutex> hold(context.lock);
  if (!context.request.record || context.written) {
    return;
  }
  UpdateRecordEntry entry = recordEntry(context, outcome, resultName, end, logToGo);
  if (outcome.start == StartOutcome::Ready) {
    const UpdateJob& job = g_job;
    entry.resends = job.m_nResends;
    entry.linesUnacknowledged = job.m_nUnackedLines;
    entry.eraseReplies = job.m_nEraseReplies;
  }
  context.written = true;
  if (std::string error = appendRecord(context.request.recordPath, entry, outcome.recordPath);
      !error.empty()) {
    outcome.recordWriteError = error;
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
  if (const std::string notHeld = holdSession(job.m_strComPort); !notHeld.empty()) {
    outcome.warnings.push_back(texts::en::sessionNotHeld(notHeld));
  }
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
  releaseSession();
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

// Refuses, before anything is opened, a log or record that is another file
// of the update. A refused record cannot take the update's line either.
bool refuseClash(const UpdateRequest& request, UpdateOutcome& outcome) {
  UpdateFiles files{request.image, request.port, outcome.logPath, std::nullopt, request.profiles};
  if (request.record) {
    files.record = request.recordPath.empty() ? kv::defaultRecordPath() : request.recordPath;
  }
  const std::optional<FileClash> clash = findFileClash(files);
  if (!clash) {
    return false;
  }
  outcome.start = StartOutcome::NoImage;  // nothing opened, nothing to close
  if (clash->refused == FileClash::Refused::Log) {
    outcome.fileAtFault = FileAtFault::Log;
    outcome.logError = clash->reason;
    if (request.recordLogRefusal) {
      writeRecord(outcome);
    }
  } else {
    outcome.fileAtFault = FileAtFault::Record;
    outcome.recordError = texts::en::cannotUseRecord(*files.record, clash->reason);
  }
  outcome.cause = causeOf(outcome);
  return true;
}

void noteStartFailure(UpdateOutcome& outcome, const UpdateJob& job) {
  switch (outcome.start) {
    case StartOutcome::NoImage:
      outcome.imageError = job.m_strImageError;
      outcome.logError = job.m_logFile.errorText();
      outcome.fileAtFault = !job.m_bMotChosen             ? FileAtFault::None
                            : !outcome.imageError.empty() ? FileAtFault::Image
                                                          : FileAtFault::Log;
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

UpdateOutcome recordRefusedImage(const UpdateRequest& request, const std::string& why,
                                 std::optional<int> faultLine) {
  beginRecord(request);
  UpdateOutcome outcome;
  outcome.start = StartOutcome::NoImage;
  outcome.imageError = why;
  outcome.refusedAtLine = faultLine;
  outcome.imageRefused = true;
  outcome.cause = causeOf(outcome);
  writeRecord(outcome, "image-refused");
  return outcome;
}

void recordFailedStart(const UpdateRequest& request, UpdateOutcome& outcome) {
  beginRecord(request);
  writeRecord(outcome);
}

std::optional<UpdateOutcome> refusedForClash(const UpdateRequest& request) {
  beginRecord(request);
  UpdateOutcome outcome;
  outcome.logPath = request.logPath.value_or(g_job.m_strLogPath);
  if (!refuseClash(request, outcome)) {
    return std::nullopt;
  }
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
  if (refuseClash(request, outcome)) {
    return outcome;
  }
  {
    const std::lock_guard<std::mutex> hold(recordContext().lock);
    recordContext().logPath = job.m_strLogPath;
  }
  outcome.start = openAndGreet(job, request.port, outcome);
  {
    const std::lock_guard<std::mutex> hold(recordContext().lock);
    recordContext().identity = outcome.identity;
  }
  outcome.linesTotal = job.m_nLineTotal.load();
  outcome.logKeepError = job.m_logFile.keepError();
  const bool portTried =
      outcome.start == StartOutcome::PortOpenFailed || outcome.start == StartOutcome::CommandFailed;
  if ((portTried || outcome.start == StartOutcome::Ready) && outcome.identityError.empty()) {
    outcome.device = job.m_portOpen.devicePath;
  }
  noteStartFailure(outcome, job);
  outcome.cause = causeOf(outcome);
  // After OpenFiles failed nothing is open, and nothing is closed.
  if (outcome.start != StartOutcome::Ready && outcome.start != StartOutcome::NoImage) {
    release(outcome, FinishSteps{}, {});
  } else if (outcome.start == StartOutcome::NoImage &&
             (request.recordLogRefusal || !request.image || !outcome.imageError.empty())) {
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
  {
    const std::lock_guard<std::mutex> hold(recordContext().lock);
    outcome.identity = recordContext().identity;
    if (steps.workerStarted && job.m_bStopRequested.load()) {
      outcome.stopSignal = recordContext().stopSignal;
    }
  }
  outcome.logPath = job.m_strLogPath;
  outcome.linesTotal = job.m_nLineTotal.load();
  if (steps.workerStarted) {
    outcome.result = uploadResultFrom(g_uploadResult.load());
    outcome.linesSent = job.m_nLineNo.load();
    outcome.transferError = job.m_strTransferError;
    outcome.transferCut = job.m_transferCut;
    outcome.linesUnacknowledged = job.m_nUnackedLines;
    outcome.stoppedByUser =
        job.m_bStopRequested.load() && outcome.result == UploadResult::NoVerdict;
    if (!outcome.stoppedByUser) {
      outcome.stopSignal.clear();  // the update ended before the stop took
    }
    outcome.imageError = job.m_motFile.errorText();
    if (portLost(job)) {
      outcome.portFailure = kv::PortError::Disconnected;
    }
  } else {
    // What the job holds of a transfer belongs to an earlier one.
    outcome.result = UploadResult::WorkerNotStarted;
  }
  outcome.cause = causeOf(outcome);
  release(outcome, steps, closingNote);
  return outcome;
}

void noteSignal(const std::string& name) {
  RecordContext& context = recordContext();
  const std::lock_guard<std::mutex> hold(context.lock);
  if (std::find(context.signals.begin(), context.signals.end(), name) == context.signals.end()) {
    context.signals.push_back(name);
  }
}

void noteStopSignal(const std::string& name) {
  RecordContext& context = recordContext();
  const std::lock_guard<std::mutex> hold(context.lock);
  context.stopSignal = name;
}

std::vector<std::string> recordStoppedAtOnce(const std::string& reason,
                                             const std::string& signalName) {
  RecordContext& context = recordContext();
  const std::lock_guard<std::mutex> hold(context.lock);
  if (!context.begun || !context.request.record || context.written) {
    return {};
  }
  UpdateOutcome outcome;
  outcome.stoppedByUser = true;
  outcome.stopSignal = signalName;
  outcome.transferError = reason;
  outcome.identity = context.identity;
  outcome.device = context.identity.devicePath;
  outcome.logPath = context.logPath;
  outcome.linesSent = g_job.m_nLineNo.load();
  UpdateRecordEntry entry =
      recordEntry(context, outcome, "stopped", std::chrono::system_clock::now(), false);
  entry.result.reset();  // the worker, if one ran, has stored none
  context.written = true;
  if (std::string error = appendRecord(context.request.recordPath, entry, outcome.recordPath);
      !error.empty()) {
    return {std::move(error)};
  }
  return {};
}
