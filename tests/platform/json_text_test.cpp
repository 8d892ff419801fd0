#include <gtest/gtest.h>

#include "platform/json_text.h"

namespace kv {
namespace {

// The UTF-8 of U+10FE00 + `byte`, as a name's stray byte is written.
std::string byteCode(unsigned char byte) {
  return jsonText(std::string(1, static_cast<char>(byte)));
}

TEST(JsonText, EveryByteThatIsNotUtf8BecomesItsOwnCodePoint) {
  EXPECT_EQ(byteCode(0xE9), "\xf4\x8f\xbb\xa9");  // U+10FEE9
  EXPECT_EQ(byteCode(0x80), "\xf4\x8f\xba\x80");  // U+10FE80
  EXPECT_EQ(byteCode(0xFF), "\xf4\x8f\xbb\xbf");  // U+10FEFF
  const struct {
    std::string_view bytes;
    std::string text;
  } cases[] = {
      {"caf\xe9.mot", "caf" + byteCode(0xE9) + ".mot"},  // Latin-1
      {"\x80", byteCode(0x80)},                          // a stray continuation byte
      {"\xc3", byteCode(0xC3)},                          // cut at the end
      {"\xc3(", byteCode(0xC3) + "("},                   // cut by the next character
      {"\xc0\xaf", byteCode(0xC0) + byteCode(0xAF)},     // an overlong '/'
      {"\xed\xa0\x80", byteCode(0xED) + byteCode(0xA0) + byteCode(0x80)},      // a surrogate
      {"\xf4\x90\x80\x80", byteCode(0xF4) + byteCode(0x90) + byteCode(0x80) +  // beyond U+10FFFF
                               byteCode(0x80)},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},                                // U+1F600 passes
      {"更新が完了しました。", "更新が完了しました。"},                        // so does Japanese
      {"\xf4\x8f\xba\x80", byteCode(0xF4) + byteCode(0x8F) + byteCode(0xBA) +  // U+10FE80 itself
                               byteCode(0x80)},
      {"\xf4\x8f\xbc\x80", "\xf4\x8f\xbc\x80"},  // U+10FF00, next to them, passes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonText(c.bytes), c.text) << c.text;
    EXPECT_EQ(jsonBytes(c.text), c.bytes) << c.text;
    EXPECT_TRUE(nlohmann::json::accept("\"" + c.text + "\"")) << c.text;
  }
}

TEST(JsonText, EveryByteStringComesBack) {
  // All one- and two-byte strings, and the three-byte ones around the
  // boundaries of the well-formed sequences.
  for (int a = 0; a < 256; ++a) {
    for (int b = -1; b < 256; ++b) {
      std::string bytes(1, static_cast<char>(a));
      if (b >= 0) {
        bytes += static_cast<char>(b);
      }
      ASSERT_EQ(jsonBytes(jsonText(bytes)), bytes) << a << ' ' << b;
      for (const char c : {'\x00', '\x7f', '\x80', '\xbf', '\xc0', '\xff'}) {
        ASSERT_EQ(jsonBytes(jsonText(bytes + c)), bytes + c) << a << ' ' << b << ' ' << int(c);
      }
    }
  }
}

TEST(JsonText, DumpAndParseApplyItToEveryString) {
  const JsonValue value = {{"name", "a\"b\\c\n\r\t\x01"},
                           {"names", {"\xff", "書き込み"}},
                           {"nested", {{"path", "caf\xe9"}, {"size", 3}}}};
  const std::string text = dumpJson(value);
  EXPECT_EQ(text, "{\"name\":\"a\\\"b\\\\c\\n\\r\\t\\u0001\",\"names\":[\"" + byteCode(0xFF) +
                      "\",\"書き込み\"],\"nested\":{\"path\":\"caf" + byteCode(0xE9) +
                      "\",\"size\":3}}");
  EXPECT_EQ(parseJson(text), value);
  EXPECT_TRUE(parseJson("{\"a\":").is_discarded());
  // A lone surrogate escape is no JSON a strict reader takes.
  EXPECT_TRUE(parseJson("\"\\udce9\"").is_discarded());
}

}  // namespace
}  // namespace kv
