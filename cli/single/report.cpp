#include "cli/single/report.h"

#include <algorithm>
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

namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none
// (a stray continuation byte, a truncated or overlong sequence, a surrogate,
// a code point beyond U+10FFFF).
size_t utf8SequenceAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const size_t length = lead < 0x80   ? 1
                        : lead < 0xC2 ? 0
                        : lead < 0xE0 ? 2
                        : lead < 0xF0 ? 3
                        : lead < 0xF5 ? 4
                                      : 0;
  if (length == 0 || at + length > text.size()) {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      return 0;
    }
  }
  const unsigned char second = length > 1 ? byte(at + 1) : 0;
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
    return 0;
  }
  return length;
}

std::string unicodeEscape(unsigned value) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", value);
  return escaped;
}

std::string escapedAscii(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return static_cast<unsigned char>(c) < 0x20 ? unicodeEscape(static_cast<unsigned>(c))
                                                  : std::string(1, c);
  }
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8SequenceAt(text, at);
    if (length == 1) {
      out += escapedAscii(text[at]);
    } else if (length > 1) {
      out.append(text.substr(at, length));  // UTF-8 passes as it is
    } else {
      // A file or port name need not be UTF-8. A byte that is not becomes a
      // lone low surrogate U+DC80 to U+DCFF, as Python's "surrogateescape"
      // writes it: the output stays UTF-8 and the byte can be told back.
      out += unicodeEscape(0xDC00 + static_cast<unsigned char>(text[at]));
    }
    at += std::max<size_t>(length, 1);
  }
  return out + "\"";
}

UpdateReport usageErrorReport(const std::string& error) {
  UpdateReport report;
  report.outcome = "usage-error";
  report.exitStatus = exitstatus::kUsage;
  report.message = error;
  return report;
}

namespace {

// Only when there are some: a run without them prints what it always has.
std::string warningsJson(const std::vector<std::string>& warnings) {
  if (warnings.empty()) {
    return {};
  }
  std::string list = ",\"warnings\":[";
  for (size_t i = 0; i < warnings.size(); ++i) {
    if (i > 0) {
      list += ',';
    }
    list += jsonString(warnings[i]);
  }
  list += ']';
  return list;
}

}  // namespace

std::string toJson(const UpdateReport& report) {
  const auto optionalString = [](const std::optional<std::string>& value) {
    return value ? jsonString(*value) : std::string("null");
  };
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
         ",\"log\":" + optionalString(report.log) + warningsJson(report.warnings) + "}\n";
}

}  // namespace kvcli
