#include "engine/failure_details.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/protocol.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "texts/en.h"
#include "texts/ja.h"
#include "texts/port_label.h"

namespace {

// None, Io and any value not listed end in the general "unusable" text, so the caller always has a
// sentence to show.
const char* portOpenProblem(kv::PortError error) {
  switch (error) {
    case kv::PortError::NotFound:
      return texts::ja::kPortNotFound;
    case kv::PortError::Busy:
      return texts::ja::kPortBusy;
    case kv::PortError::AccessDenied:
      return texts::ja::kPortAccessDenied;
    case kv::PortError::InvalidName:
      return texts::ja::kPortInvalidName;
    case kv::PortError::Disconnected:
      return texts::ja::kConnectionLost;
    case kv::PortError::None:
    case kv::PortError::Io:
      break;
  }
  return texts::ja::kPortUnusable;
}

// The start's reasons are the OS's words; what the user can act on is read
// from the files themselves.
const char* imageProblem(const std::string& image) {
  std::error_code error;
  if (!std::filesystem::exists(kv::fsPath(image), error)) {
    return texts::ja::kImageMissing;
  }
  if (!kv::isRegularFile(image)) {
    return texts::ja::kImageNotAFile;
  }
  return kv::heldByAnotherProgram(image) ? texts::ja::kImageHeld : texts::ja::kImageNotReadable;
}

const char* logProblem(const std::string& log, const std::optional<std::string>& image) {
  std::error_code error;
  if (std::filesystem::is_directory(kv::fsPath(log), error)) {
    return texts::ja::kLogIsAFolder;
  }
  if (image && kv::sameFile(log, *image)) {
    return texts::ja::kLogIsTheImage;
  }
  return kv::heldByAnotherProgram(log) ? texts::ja::kLogHeld : texts::ja::kLogNotWritable;
}

}  // namespace

const char* startFailureHeadline(const UpdateOutcome& outcome) {
  if (outcome.start == StartOutcome::NoImage) {
    switch (outcome.fileAtFault) {
      case FileAtFault::Image:
        return texts::ja::kImageNotRead;
      case FileAtFault::Log:
        return texts::ja::kLogNotCreated;
      case FileAtFault::Record:
        return texts::ja::kRecordNotUsable;
      case FileAtFault::None:
        break;
    }
  }
  return startFailureMessage(outcome.start);
}

std::string startFailureDetail(const UpdateRequest& request, const UpdateOutcome& outcome) {
  const std::string port = portLabel(request.port.value_or(std::string()), outcome.device);
  switch (outcome.start) {
    case StartOutcome::NoImage:
      if (!request.image) {
        return {};
      }
      if (!outcome.imageError.empty()) {
        return texts::ja::fileProblem(imageProblem(*request.image), *request.image);
      }
      return texts::ja::fileProblem(logProblem(outcome.logPath, request.image),
                                    kv::absolutePath(outcome.logPath));
    case StartOutcome::NoPortSelected:
      return texts::ja::kChoosePort;
    case StartOutcome::PortOpenFailed:
      return texts::ja::onPort(port, portOpenProblem(outcome.portFailure));
    case StartOutcome::CommandFailed:
      if (outcome.portFailure == kv::PortError::Disconnected) {
        return texts::ja::onPort(port, texts::ja::kConnectionLost);
      }
      return texts::ja::onPort(port, texts::ja::kNoAnswer);
    case StartOutcome::Ready:
      break;
  }
  return {};
}

namespace {

// A lost connection is named before an unreadable image, and only one of the two is given. Empty
// when neither applies, which updateFailureDetail() relies on to leave out the first line.
std::string failureReason(const std::string& port, const std::string& image,
                          const UpdateOutcome& outcome) {
  if (outcome.portFailure == kv::PortError::Disconnected) {
    return texts::ja::onPort(portLabel(port, outcome.device), texts::ja::kConnectionLost);
  }
  if (!outcome.imageError.empty()) {
    return texts::ja::cannotReadImage(image);
  }
  return {};
}

// Where in the image the update ended, from the count the record keeps as
// its failing line; empty where a stop point says more, or nothing was sent.
std::string failingLine(const UpdateOutcome& outcome, bool stopPointKnown) {
  if (!outcome.result || outcome.linesSent <= 0 || outcome.stoppedByUser || stopPointKnown) {
    return {};
  }
  switch (*outcome.result) {
    case UploadResult::SumError:
    case UploadResult::Error:
    case UploadResult::EraseTimeout:
    case UploadResult::NoVerdict:
      return texts::ja::stoppedAtLine(outcome.linesSent, outcome.linesTotal);
    case UploadResult::DownloadError:
      return texts::ja::verdictAfterLines(outcome.linesSent, outcome.linesTotal);
    case UploadResult::NotStored:
    case UploadResult::Updated:
    case UploadResult::ResetFailed:
    case UploadResult::WorkerNotStarted:
      break;
  }
  return {};
}

}  // namespace

std::string updateFailureDetail(const std::string& port, const std::string& image,
                                const UpdateOutcome& outcome, const std::string& stopPoint) {
  std::string detail = failureReason(port, image, outcome);
  const auto add = [&detail](const std::string& text) {
    detail += (detail.empty() ? "" : "\n") + text;
  };
  if (std::string line = failingLine(outcome, !stopPoint.empty()); !line.empty()) {
    add(line);
  }
  if (!stopPoint.empty()) {
    // The place and the lines the device never took say it all; a second
    // count of lines sent in vain would only confuse.
    add(stopPoint);
  } else if (outcome.linesUnacknowledged > 0) {
    // The device's verdict is the result; these lines may be why it failed.
    add(texts::ja::unacknowledgedLines(outcome.linesUnacknowledged, protocol::kMaxSendsPerLine));
  }
  return detail;
}

namespace en {

std::string startFailureDetail(const UpdateOutcome& outcome, const std::string& port,
                               const std::string& image, const std::string& logPath) {
  switch (outcome.start) {
    case StartOutcome::NoImage:
      if (!outcome.imageError.empty()) {
        return texts::en::cannotReadImage(image, outcome.imageError);
      }
      if (!outcome.recordError.empty()) {
        return outcome.recordError;
      }
      return texts::en::cannotCreateLog(logPath, outcome.logError);
    case StartOutcome::NoPortSelected:
    case StartOutcome::PortOpenFailed:
      if (outcome.identityChanged) {
        return texts::en::deviceChanged(port, outcome.identityError);
      }
      if (!outcome.identityError.empty()) {
        return texts::en::cannotChoosePort(outcome.identityError);
      }
      return texts::en::cannotOpenPort(port, outcome.device, outcome.portError);
    case StartOutcome::CommandFailed:
      return texts::en::noOpeningAnswer(portLabel(port, outcome.device));
    case StartOutcome::Ready:
      break;
  }
  return {};
}

std::string resultReason(UploadResult result, const UpdateOutcome& outcome,
                         const std::string& image) {
  const std::string line = texts::en::lineOf(outcome.linesSent, image);
  if (!outcome.transferError.empty()) {
    return texts::en::transferFailedAt(outcome.transferError, line);
  }
  switch (result) {
    case UploadResult::WorkerNotStarted:
      return texts::en::kWorkerNotStarted;
    case UploadResult::NotStored:
      return texts::en::kWorkerWithoutResult;
    case UploadResult::Updated:
      return {};
    case UploadResult::ResetFailed:
      return texts::en::kResetUnanswered;
    case UploadResult::SumError:
      return texts::en::deviceReportedFor(protocol::kTokenSumError, line);
    case UploadResult::Error:
      return texts::en::deviceReportedFor(protocol::kTokenError, line);
    case UploadResult::DownloadError:
      return texts::en::downloadErrorAfter(line);
    case UploadResult::NoVerdict:
      return texts::en::noVerdictAfter(line);
    case UploadResult::EraseTimeout:
      return texts::en::eraseNotEnded(line);
  }
  return {};
}

namespace {

bool reasonNamesPort(UploadResult result, const UpdateOutcome& outcome) {
  // A worker that never ran had no port to speak of.
  return result != UploadResult::WorkerNotStarted || !outcome.transferError.empty();
}

}  // namespace

std::string resultDetail(UploadResult result, const UpdateOutcome& outcome, const std::string& port,
                         const std::string& image) {
  std::string reason = resultReason(result, outcome, image);
  if (reason.empty() || !reasonNamesPort(result, outcome)) {
    return reason;
  }
  return texts::en::onPort(portLabel(port, outcome.device), reason);
}

}  // namespace en
