#pragma once
// The "id" of a record line: every line written now carries a random one;
// a line written before ids were given (or one whose id was lost) gets one
// derived from its bytes, the same every time it is read, so that the line
// is stored once however often it is forwarded.

#include <string>
#include <string_view>

// The line's own "id" when it has one; otherwise the derived one.
// `line` without its LF.
std::string recordLineId(std::string_view line, const std::string& ownId);

// A name-based UUID (version 8) from the SHA-256 of `bytes`.
std::string derivedLineId(std::string_view bytes);
