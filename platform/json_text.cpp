#include "platform/json_text.h"

namespace kv {

namespace {

constexpr unsigned kByteBase = 0x10FE00;  // + a byte of 0x80 to 0xFF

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

// Whether the four bytes at `at` are U+10FE80 to U+10FEFF: F4 8F BA|BB 80-BF.
bool isByteCode(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  return at + 4 <= text.size() && byte(0) == 0xF4 && byte(1) == 0x8F &&
         (byte(2) == 0xBA || byte(2) == 0xBB) && (byte(3) & 0xC0) == 0x80;
}

void appendByteCode(std::string& out, unsigned char byte) {
  const unsigned code = kByteBase + byte;
  out += static_cast<char>(0xF0 | (code >> 18));
  out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
}

template <typename Change>
void changeStrings(JsonValue& value, const Change& change) {
  if (value.is_string()) {
    value = change(value.get_ref<const std::string&>());
  } else if (value.is_structured()) {
    // Keys are the programs' own words, never a name: only values change.
    for (JsonValue& item : value) {
      changeStrings(item, change);
    }
  }
}

}  // namespace

std::string jsonText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = utf8SequenceAt(bytes, at);
    if (length > 0 && !isByteCode(bytes, at)) {
      out.append(bytes.substr(at, length));
      at += length;
      continue;
    }
    // A stray byte, or one of a code point that would read back as a byte.
    const size_t count = length > 0 ? length : 1;
    for (size_t i = 0; i < count; ++i) {
      appendByteCode(out, static_cast<unsigned char>(bytes[at + i]));
    }
    at += count;
  }
  return out;
}

std::string jsonBytes(std::string_view text) {
  if (text.find('\xF4') == std::string_view::npos) {
    return std::string(text);  // the common case, which --history meets on every field
  }
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (isByteCode(text, at)) {
      const auto third = static_cast<unsigned char>(text[at + 2]);
      const auto fourth = static_cast<unsigned char>(text[at + 3]);
      out += static_cast<char>(0x80 | ((third & 0x01) << 6) | (fourth & 0x3F));
      at += 4;
    } else {
      out += text[at++];
    }
  }
  return out;
}

std::string dumpJson(JsonValue value) {
  changeStrings(value, [](const std::string& text) { return jsonText(text); });
  // Every string is valid UTF-8 by now; were one not, it must not cost the line.
  return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

JsonValue parseJson(std::string_view text) {
  JsonValue value = JsonValue::parse(text, nullptr, false);
  if (!value.is_discarded()) {
    changeStrings(value, [](const std::string& text) { return jsonBytes(text); });
  }
  return value;
}

}  // namespace kv
