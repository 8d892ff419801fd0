// Reads back the one-line JSON object that toJson() writes, names as bytes.

#include "cli/single/report.h"
#include "platform/json_text.h"

namespace kvcli {

namespace {

using kv::JsonValue;

// A missing key, a null or another type gives an empty string, so the null that reportJson()
// writes for an empty detail or device reads back as empty.
std::string textOf(const JsonValue& object, const char* key) {
  const auto field = object.find(key);
  return field != object.end() && field->is_string() ? field->get<std::string>() : std::string();
}

int integerOf(const JsonValue& object, const char* key) {
  const auto field = object.find(key);
  return field != object.end() && field->is_number_integer() ? field->get<int>() : 0;
}

}  // namespace

std::optional<UpdateReport> parseReport(std::string_view text) {
  const JsonValue object = kv::parseJson(text);
  // Only a string "outcome" is required; the other fields fall back to their defaults. contains()
  // comes first because the object is const and a missing key cannot be added by operator[].
  if (!object.is_object() || !object.contains("outcome") || !object["outcome"].is_string()) {
    return std::nullopt;
  }
  UpdateReport report;
  report.outcome = textOf(object, "outcome");
  // Stays none rather than 0 when null, since 0 is itself a worker's result.
  if (object.contains("result") && object["result"].is_number_integer()) {
    report.result = object["result"].get<int>();
  }
  report.exitStatus = integerOf(object, "exitStatus");
  report.message = textOf(object, "message");
  report.detail = textOf(object, "detail");
  report.cause = causeFromName(textOf(object, "cause"));
  if (object.contains("failingLine") && object["failingLine"].is_number_integer()) {
    report.failingLine = object["failingLine"].get<int>();
  }
  report.reason = textOf(object, "reason");
  report.image = textOf(object, "image");
  report.port = textOf(object, "port");
  report.device = textOf(object, "device");
  report.linesSent = integerOf(object, "linesSent");
  report.linesTotal = integerOf(object, "linesTotal");
  // Takes whole and fractional numbers alike; reportJson() rounded to a tenth, so 12.34 comes back
  // as 12.3.
  if (object.contains("seconds") && object["seconds"].is_number()) {
    report.seconds = object["seconds"].get<double>();
  }
  // A null log stays none, not an empty path.
  if (object.contains("log") && object["log"].is_string()) {
    report.log = textOf(object, "log");
  }
  if (const auto warnings = object.find("warnings");
      warnings != object.end() && warnings->is_array()) {
    for (const JsonValue& warning : *warnings) {
      // An entry that is not a string is skipped and the others are kept in order.
      if (warning.is_string()) {
        report.warnings.push_back(warning.get<std::string>());
      }
    }
  }
  report.recordError = textOf(object, "recordError");
  return report;
}

}  // namespace kvcli
