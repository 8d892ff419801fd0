// Reads back the one-line JSON object that toJson() writes: flat, with
// strings, numbers, null and arrays of strings only.

#include <charconv>
#include <cstdlib>
#include <map>
#include <vector>

#include "cli/batch.h"

namespace kvcli {

namespace {

// One parsed value. A null sets isNull, a string sets isString, and a number sets neither flag and
// keeps its digits in text, so callers convert it themselves.
struct JsonValue {
  bool isNull = false;
  bool isString = false;
  std::string text;                // the string, or the number as written
  std::vector<std::string> items;  // of an array of strings
};

class FlatJson {
 public:
  // Only a view is kept, so the caller's text must outlive the parser.
  explicit FlatJson(std::string_view text) : m_text(text) {}
  bool parse(std::map<std::string, JsonValue>& fields);

 private:
  bool eat(char c) {
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }
  bool string(std::string& out);
  bool escape(std::string& out);
  bool value(JsonValue& out);
  bool strings(std::vector<std::string>& out);
  void append(std::string& out, unsigned codePoint);

  std::string_view m_text;
  size_t m_at = 0;
};

// Fields are stored as they are read, so a false return can leave the earlier ones in the map. A
// repeated key keeps its last value. No white space is skipped between tokens, and what follows
// the closing brace is not looked at.
bool FlatJson::parse(std::map<std::string, JsonValue>& fields) {
  if (!eat('{')) {
    return false;
  }
  do {
    std::string key;
    JsonValue field;
    if (!string(key) || !eat(':') || !value(field)) {
      return false;
    }
    fields[key] = field;
  } while (eat(','));
  return eat('}');
}

// The rest of an array of strings, after its '['.
bool FlatJson::strings(std::vector<std::string>& out) {
  if (eat(']')) {
    return true;
  }
  do {
    out.emplace_back();
    if (!string(out.back())) {
      return false;
    }
  } while (eat(','));
  return eat(']');
}

// Tells the kinds apart by their first characters; what is neither null, string nor array is taken
// as a number, without checking its digits.
bool FlatJson::value(JsonValue& out) {
  if (m_text.substr(m_at, 4) == "null") {
    m_at += 4;
    out.isNull = true;
    return true;
  }
  if (m_at < m_text.size() && m_text[m_at] == '"') {
    out.isString = true;
    return string(out.text);
  }
  if (eat('[')) {
    return strings(out.items);
  }
  // A number runs up to the next comma or brace, which stays unread for parse(): "12,..." gives
  // "12" and leaves the comma.
  const size_t end = m_text.find_first_of(",}", m_at);
  if (end == std::string_view::npos || end == m_at) {
    return false;
  }
  out.text = m_text.substr(m_at, end - m_at);
  m_at = end;
  return true;
}

bool FlatJson::string(std::string& out) {
  if (!eat('"')) {
    return false;
  }
  while (m_at < m_text.size()) {
    const char c = m_text[m_at++];
    if (c == '"') {
      return true;
    }
    if (c != '\\') {
      out += c;
    } else if (!escape(out)) {
      return false;
    }
  }
  return false;
}

bool FlatJson::escape(std::string& out) {
  if (m_at >= m_text.size()) {
    return false;
  }
  const char c = m_text[m_at++];
  // Pairs of the letter after the backslash and the byte it stands for; the step of 2 compares
  // only with the first of each pair.
  const std::string_view simple = "\"\"\\\\//b\bf\fn\nr\rt\t";
  for (size_t i = 0; i < simple.size(); i += 2) {
    if (simple[i] == c) {
      out += simple[i + 1];
      return true;
    }
  }
  unsigned code = 0;
  // The length is checked before the pointers are formed, and from_chars must stop exactly four
  // digits on, so "00g1" is refused.
  if (c != 'u' || m_at + 4 > m_text.size() ||
      std::from_chars(m_text.data() + m_at, m_text.data() + m_at + 4, code, 16).ptr !=
          m_text.data() + m_at + 4) {
    return false;
  }
  m_at += 4;
  append(out, code);
  return true;
}

// jsonString() writes control characters as \u00XX and a byte that is not
// UTF-8 as \udcXX: both come back as the byte.
void FlatJson::append(std::string& out, unsigned codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xDC80 && codePoint <= 0xDCFF)) {
    out += static_cast<char>(codePoint & 0xFF);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | codePoint >> 6);
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | codePoint >> 12);
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace

std::optional<UpdateReport> parseReport(std::string_view json) {
  std::map<std::string, JsonValue> fields;
  if (!FlatJson(json).parse(fields) || !fields["outcome"].isString) {
    return std::nullopt;
  }
  // A missing key is added as an empty value, so it reads as "" and integer() makes it 0.
  const auto text = [&](const char* key) { return fields[key].text; };
  const auto integer = [&](const char* key) { return std::atoi(text(key).c_str()); };
  UpdateReport report;
  report.outcome = text("outcome");
  // A null or missing result must leave the report's field alone, since integer() would turn it
  // into 0.
  if (!fields["result"].isNull && !text("result").empty()) {
    report.result = integer("result");
  }
  report.exitStatus = integer("exitStatus");
  report.message = text("message");
  report.detail = text("detail");
  report.image = text("image");
  report.port = text("port");
  report.device = text("device");
  report.linesSent = integer("linesSent");
  report.linesTotal = integer("linesTotal");
  report.seconds = std::strtod(text("seconds").c_str(), nullptr);
  if (fields["log"].isString) {
    report.log = text("log");
  }
  report.warnings = fields["warnings"].items;
  return report;
}

}  // namespace kvcli
