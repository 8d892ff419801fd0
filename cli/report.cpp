/*
 * Translates the end of an update into what a caller reads: an exit status, an outcome name and a
 * JSON object. One pair of functions serves updates that did not get past the start, the other
 * those with an UploadResult. Each pair sorts its cases alike, so a new case needs a place in both
 * functions. toJson writes the values already stored in the report and works out none of them.
 */
#include "report.h"

#include <cstdio>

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
  // Reached only by a value outside the cases above.
  return exitstatus::kUsage;
}

// The stop matters only for a failed transfer; the other two endings return first. Without a stop
// the result's number is added to the base, so by the help text's 10 + result a result of 3 exits
// with 13.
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

// Follows the same order as exitStatusForResult, so name and status agree: a stop that came too
// late still reads updated.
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

// Returns the text with its quotes. Line ends are escaped, which keeps an object on one line.
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;  // UTF-8 passes as it is
        }
    }
  }
  return out + "\"";
}

std::string toJson(const UpdateReport& report) {
  // Writes null only when there is no value; an empty string stays an empty string.
  const auto optionalString = [](const std::optional<std::string>& value) {
    return value ? jsonString(*value) : std::string("null");
  };
  // For plain strings, where empty itself means none and becomes null.
  const auto optionalText = [](const std::string& value) {
    return value.empty() ? std::string("null") : jsonString(value);
  };
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", report.seconds);
  return "{\"outcome\":" + jsonString(report.outcome) +
         ",\"result\":" + (report.result ? std::to_string(*report.result) : "null") +
         ",\"exitStatus\":" + std::to_string(report.exitStatus) +
         ",\"message\":" + jsonString(report.message) +
         ",\"detail\":" + optionalText(report.detail) + ",\"image\":" + jsonString(report.image) +
         ",\"port\":" + jsonString(report.port) + ",\"device\":" + optionalText(report.device) +
         ",\"linesSent\":" + std::to_string(report.linesSent) +
         ",\"linesTotal\":" + std::to_string(report.linesTotal) + ",\"seconds\":" + seconds +
         ",\"log\":" + optionalString(report.log) + "}\n";
}

}  // namespace kvcli
