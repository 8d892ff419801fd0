#pragma once
// Every JSON object the programs print or record is written and read back
// through here, so that a name or path that is not UTF-8 comes out the same
// way everywhere: in --json, the batch's and the station's lines, the record,
// the port list and --history --json.
//
// Valid UTF-8 passes as it is. A byte that is not part of a well-formed UTF-8
// sequence becomes the private-use code point U+10FE00 + the byte (U+10FE80 to
// U+10FEFF: the last two hex digits are the byte). The output is valid UTF-8
// that every strict reader takes, and the bytes come back exactly: a name that
// really holds one of those code points has each of its four bytes written the
// same way, so no text reads back as another.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kv {

using JsonValue = nlohmann::ordered_json;

// The text a JSON string holds for `bytes`, and the bytes back from it.
std::string jsonText(std::string_view bytes);
std::string jsonBytes(std::string_view text);

// `value` on one line (no LF), every string in it as jsonText() writes it.
std::string dumpJson(JsonValue value);
// The value of `text`, every string in it as bytes again; a discarded value
// (is_discarded()) when `text` is no JSON.
JsonValue parseJson(std::string_view text);

}  // namespace kv
