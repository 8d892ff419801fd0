// Reads back the one-line JSON object that toJson() writes.

#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/single/report.h"

namespace kvcli {

namespace {

using nlohmann::json;

// jsonString() writes a byte of a name that is not UTF-8 as a lone low
// surrogate \udc80 to \udcff, which a strict reader refuses. Before reading,
// each becomes the pair of U+10FF80 to U+10FFFF (the last private use code
// points, which no name of ours carries); bytesBack() turns those into the
// bytes again.
std::string pairedSurrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\' || at + 1 >= text.size()) {
      out += text[at];
      continue;
    }
    const std::string_view escape = text.substr(at, 6);
    const bool loneByte = escape.size() == 6 && (escape[1] == 'u') &&
                          (escape[2] == 'd' || escape[2] == 'D') &&
                          (escape[3] == 'c' || escape[3] == 'C') &&
                          std::string_view("89abcdefABCDEF").find(escape[4]) != std::string::npos;
    if (loneByte) {
      out.append("\\udbff\\udf").append(escape.substr(4, 2));
      at += 5;
    } else {
      out.append(text.substr(at, 2));  // any other escape, \\ included, as it is
      ++at;
    }
  }
  return out;
}

// U+10FF80 to U+10FFFF in UTF-8: F4 8F BE/BF 80-BF.
std::string bytesBack(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (at + 3 < text.size() && byte(at) == 0xF4 && byte(at + 1) == 0x8F &&
        (byte(at + 2) == 0xBE || byte(at + 2) == 0xBF)) {
      out += static_cast<char>(((byte(at + 2) & 0x01) << 6) | (byte(at + 3) & 0x3F) | 0x80);
      at += 3;
    } else {
      out += text[at];
    }
  }
  return out;
}

std::string textOf(const json& object, const char* key) {
  const auto field = object.find(key);
  return field != object.end() && field->is_string() ? bytesBack(field->get<std::string>())
                                                     : std::string();
}

int integerOf(const json& object, const char* key) {
  const auto field = object.find(key);
  return field != object.end() && field->is_number_integer() ? field->get<int>() : 0;
}

}  // namespace

std::optional<UpdateReport> parseReport(std::string_view text) {
  const json object = json::parse(pairedSurrogates(text), nullptr, false);
  if (!object.is_object() || !object.contains("outcome") || !object["outcome"].is_string()) {
    return std::nullopt;
  }
  UpdateReport report;
  report.outcome = textOf(object, "outcome");
  if (object.contains("result") && object["result"].is_number_integer()) {
    report.result = object["result"].get<int>();
  }
  report.exitStatus = integerOf(object, "exitStatus");
  report.message = textOf(object, "message");
  report.detail = textOf(object, "detail");
  report.image = textOf(object, "image");
  report.port = textOf(object, "port");
  report.device = textOf(object, "device");
  report.linesSent = integerOf(object, "linesSent");
  report.linesTotal = integerOf(object, "linesTotal");
  if (object.contains("seconds") && object["seconds"].is_number()) {
    report.seconds = object["seconds"].get<double>();
  }
  if (object.contains("log") && object["log"].is_string()) {
    report.log = textOf(object, "log");
  }
  if (const auto warnings = object.find("warnings");
      warnings != object.end() && warnings->is_array()) {
    for (const json& warning : *warnings) {
      if (warning.is_string()) {
        report.warnings.push_back(bytesBack(warning.get<std::string>()));
      }
    }
  }
  return report;
}

}  // namespace kvcli
