#include "cli/single/report.h"

#include <cstdio>
#include <cstdlib>

namespace kvcli {

int exitStatusFor(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::Ready:
      return exitstatus::kUpdated;
    case StartOutcome::NoImage:
      return exitstatus::kNoImage;
    case StartOutcome::NoPortSelected:
    case StartOutcome::PortOpenFailed:
      return exitstatus::kPortOpen;
    case StartOutcome::CommandFailed:
      return exitstatus::kNoAnswer;
  }
  return exitstatus::kUsage;
}

int exitStatusForResult(UploadResult result, bool stoppedByUser) {
  switch (endingOf(result)) {
    case UploadEnding::Updated:
      return exitstatus::kUpdated;  // done before the stop could bite
    case UploadEnding::NotStarted:
      return exitstatus::kWorkerNotStarted;
    case UploadEnding::Failed:
      break;
  }
  return stoppedByUser ? exitstatus::kStopped : exitstatus::kResultBase + static_cast<int>(result);
}

UpdateReport usageErrorReport(const std::string& error) {
  UpdateReport report;
  report.outcome = "usage-error";
  report.exitStatus = exitstatus::kUsage;
  report.message = error;
  return report;
}

kv::JsonValue reportJson(const UpdateReport& report) {
  using kv::JsonValue;
  const auto optionalText = [](const std::string& value) {
    return value.empty() ? JsonValue() : JsonValue(value);
  };
  // A tenth of a second is all a reader needs, and all it has ever been given.
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", report.seconds);
  JsonValue object = {{"outcome", report.outcome},
                      {"result", report.result ? JsonValue(*report.result) : JsonValue()},
                      {"exitStatus", report.exitStatus},
                      {"message", report.message},
                      {"detail", optionalText(report.detail)}};
  // Only what is known: a refused command line prints what it always has.
  if (report.cause) {
    object["cause"] = causeName(*report.cause);
  }
  if (report.failingLine) {
    object["failingLine"] = *report.failingLine;
  }
  if (!report.reason.empty()) {
    object["reason"] = report.reason;
  }
  object["image"] = report.image;
  object["port"] = report.port;
  object["device"] = optionalText(report.device);
  object["linesSent"] = report.linesSent;
  object["linesTotal"] = report.linesTotal;
  object["seconds"] = std::strtod(seconds, nullptr);
  object["log"] = report.log ? JsonValue(*report.log) : JsonValue();
  // Only when there are some: a run without them prints what it always has.
  if (!report.warnings.empty()) {
    object["warnings"] = report.warnings;
  }
  if (!report.recordError.empty()) {
    object["recordError"] = report.recordError;
  }
  return object;
}

std::string toJson(const UpdateReport& report) {
  return kv::dumpJson(reportJson(report)) + "\n";
}

}  // namespace kvcli
