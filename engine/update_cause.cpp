/*
 * Reduces the facts of an update's outcome to a single cause, and converts causes to and from
 * their stable names. The choice runs in stages: a start that was not ready is explained by the
 * start alone, then a stop by the user, then a missing result, and last the stored result, which
 * for a missing verdict looks further at how the transfer was cut. Where several facts are set,
 * the order of the tests decides which one is reported. One table serves both directions of the
 * name conversion.
 */
#include "engine/update_cause.h"

#include "engine/update_session.h"

namespace {

struct CauseName {
  UpdateCause cause;
  const char* name;
};

// The names are read by scripts, the record's readers and databases: never
// rename one, only add.
constexpr CauseName kCauseNames[] = {
    {UpdateCause::None, "none"},
    {UpdateCause::NoImageChosen, "no-image-chosen"},
    {UpdateCause::ImageRefused, "image-refused"},
    {UpdateCause::ImageUnreadable, "image-unreadable"},
    {UpdateCause::LogUnavailable, "log-unavailable"},
    {UpdateCause::RecordUnusable, "record-unusable"},
    {UpdateCause::NoPortChosen, "no-port-chosen"},
    {UpdateCause::PortUnresolved, "port-unresolved"},
    {UpdateCause::DeviceChanged, "device-changed"},
    {UpdateCause::PortNotFound, "port-not-found"},
    {UpdateCause::PortBusy, "port-busy"},
    {UpdateCause::PortDenied, "port-denied"},
    {UpdateCause::PortNameInvalid, "port-name-invalid"},
    {UpdateCause::PortOpenFailed, "port-open-failed"},
    {UpdateCause::NoAnswer, "no-answer"},
    {UpdateCause::PortLost, "port-lost"},
    {UpdateCause::PortFailed, "port-failed"},
    {UpdateCause::WorkerNotStarted, "worker-not-started"},
    {UpdateCause::NoResult, "no-result"},
    {UpdateCause::DeviceSilent, "device-silent"},
    {UpdateCause::SumError, "sum-error"},
    {UpdateCause::DeviceError, "device-error"},
    {UpdateCause::DownloadError, "download-error"},
    {UpdateCause::EraseTimeout, "erase-timeout"},
    {UpdateCause::NoVerdict, "no-verdict"},
    {UpdateCause::ImageChanged, "image-changed"},
    {UpdateCause::ResetUnanswered, "reset-unanswered"},
    {UpdateCause::Stopped, "stopped"},
    {UpdateCause::StoppedBySignal, "stopped-by-signal"},
    {UpdateCause::ProcessFailed, "process-failed"},
    {UpdateCause::ProcessEnded, "process-ended"},
};

// The identity facts are tested before portFailure, so a changed or unresolved device is reported
// as such even when a port error is also set.
UpdateCause portOpenCause(const UpdateOutcome& outcome) {
  if (outcome.identityChanged) {
    return UpdateCause::DeviceChanged;
  }
  if (!outcome.identityError.empty()) {
    return UpdateCause::PortUnresolved;
  }
  switch (outcome.portFailure) {
    case kv::PortError::NotFound:
      return UpdateCause::PortNotFound;
    case kv::PortError::Busy:
      return UpdateCause::PortBusy;
    case kv::PortError::AccessDenied:
      return UpdateCause::PortDenied;
    case kv::PortError::InvalidName:
      return UpdateCause::PortNameInvalid;
    case kv::PortError::Disconnected:
      return UpdateCause::PortLost;
    // None and Io name no specific reason, so they share the general cause after the switch. With
    // no default label, the compiler can warn when a new PortError is not handled here.
    case kv::PortError::None:
    case kv::PortError::Io:
      break;
  }
  return UpdateCause::PortOpenFailed;
}

// A start without an image covers several cases. A refusal is tested first and so outranks
// fileAtFault; only when neither is set was no image chosen.
UpdateCause imageOrLogCause(const UpdateOutcome& outcome) {
  if (outcome.imageRefused) {
    return UpdateCause::ImageRefused;
  }
  switch (outcome.fileAtFault) {
    case FileAtFault::Image:
      return UpdateCause::ImageUnreadable;
    case FileAtFault::Log:
      return UpdateCause::LogUnavailable;
    case FileAtFault::Record:
      return UpdateCause::RecordUnusable;
    case FileAtFault::None:
      break;
  }
  return UpdateCause::NoImageChosen;
}

UpdateCause startCause(const UpdateOutcome& outcome) {
  switch (outcome.start) {
    case StartOutcome::NoImage:
      return imageOrLogCause(outcome);
    case StartOutcome::NoPortSelected:
      return UpdateCause::NoPortChosen;
    case StartOutcome::PortOpenFailed:
      return portOpenCause(outcome);
    case StartOutcome::CommandFailed:
      // The opening commands fail in the same way on a dead port and on a mute device; the port's
      // error tells them apart.
      return outcome.portFailure == kv::PortError::Disconnected ? UpdateCause::PortLost
                                                                : UpdateCause::NoAnswer;
    case StartOutcome::Ready:
      break;
  }
  return UpdateCause::None;
}

// No verdict came: the cut says why, when the transfer was cut short.
UpdateCause noVerdictCause(const UpdateOutcome& outcome) {
  // Each cut has its own cause; without one, the port's state decides between a lost port and a
  // plain missing verdict.
  switch (outcome.transferCut) {
    case TransferCut::DeviceSilent:
      return UpdateCause::DeviceSilent;
    case TransferCut::PortLost:
      // This cut covers every port error that ended the transfer, and only Disconnected counts as
      // a loss: with Io the cause is PortFailed.
      return outcome.portFailure == kv::PortError::Disconnected ? UpdateCause::PortLost
                                                                : UpdateCause::PortFailed;
    case TransferCut::ImageChanged:
      return UpdateCause::ImageChanged;
    case TransferCut::ImageUnreadable:
      return UpdateCause::ImageUnreadable;
    case TransferCut::StoppedByUser:
      return UpdateCause::Stopped;
    case TransferCut::None:
      break;
  }
  // The port can go while the verdict is awaited, with every line sent.
  return outcome.portFailure == kv::PortError::Disconnected ? UpdateCause::PortLost
                                                            : UpdateCause::NoVerdict;
}

// Only NoVerdict needs the outcome's other facts; every other result maps to one cause by itself.
UpdateCause resultCause(UploadResult result, const UpdateOutcome& outcome) {
  switch (result) {
    case UploadResult::Updated:
      return UpdateCause::None;
    case UploadResult::WorkerNotStarted:
      return UpdateCause::WorkerNotStarted;
    case UploadResult::NotStored:
      return UpdateCause::NoResult;
    case UploadResult::ResetFailed:
      return UpdateCause::ResetUnanswered;
    case UploadResult::SumError:
      return UpdateCause::SumError;
    case UploadResult::Error:
      return UpdateCause::DeviceError;
    case UploadResult::DownloadError:
      return UpdateCause::DownloadError;
    case UploadResult::EraseTimeout:
      return UpdateCause::EraseTimeout;
    case UploadResult::NoVerdict:
      return noVerdictCause(outcome);
  }
  // Reached only by a value outside the enumerators, such as an integer cast to UploadResult.
  return UpdateCause::NoResult;
}

}  // namespace

// Once the start is Ready, a stop is tested before the result, so a transfer cut by the user reads
// as stopped and not as a missing verdict. A non-empty stopSignal tells a signal from a request by
// the user.
UpdateCause causeOf(const UpdateOutcome& outcome) {
  if (outcome.start != StartOutcome::Ready) {
    return startCause(outcome);
  }
  if (outcome.stoppedByUser) {
    return outcome.stopSignal.empty() ? UpdateCause::Stopped : UpdateCause::StoppedBySignal;
  }
  if (!outcome.result) {
    return UpdateCause::NoResult;
  }
  return resultCause(*outcome.result, outcome);
}

// The number's source depends on the stage: before a Ready start it is the line the image check
// refused, if any, and afterwards the count of lines sent.
std::optional<int> failingLineOf(const UpdateOutcome& outcome) {
  if (outcome.start != StartOutcome::Ready) {
    return outcome.refusedAtLine;
  }
  // A missing result counts as NotStored, so it takes the failure path and still reports the lines
  // sent.
  if (outcome.result.value_or(UploadResult::NotStored) == UploadResult::Updated) {
    return std::nullopt;
  }
  // After 40 lines sent, the failing line is 40. This also holds for ResetFailed, where the image
  // went in, and the number may be 0 if nothing was sent.
  return outcome.linesSent;
}

// A cause without a table entry yields "unknown", which causeFromName does not turn back into a
// cause, so a new cause needs its row in kCauseNames.
const char* causeName(UpdateCause cause) {
  for (const CauseName& named : kCauseNames) {
    if (named.cause == cause) {
      return named.name;
    }
  }
  return "unknown";
}

// The match is exact, including case: "port-lost" gives PortLost, "Port-Lost" gives none. The
// caller must handle none for names that this table does not hold.
std::optional<UpdateCause> causeFromName(std::string_view name) {
  for (const CauseName& named : kCauseNames) {
    if (name == named.name) {
      return named.cause;
    }
  }
  return std::nullopt;
}
