#pragma once
// Columns of UTF-8 text on a terminal, for lines that must fit its width: a
// character of the East Asian wide ranges takes two columns, every other one.

#include <string>
#include <string_view>
#include <vector>

namespace kvcli {

size_t columnsOf(std::string_view text);
// The longest start of `text` that takes at most `columns`, whole characters only.
std::string_view firstColumns(std::string_view text, size_t columns);
// `text` padded with blanks to `columns`, or cut to them.
std::string fitColumns(std::string_view text, size_t columns);
// `text` in lines of at most `columns`, broken at blanks, at most `maxLines`
// of them: the last one cut when the text goes on.
std::vector<std::string> wrapWords(std::string_view text, size_t columns, size_t maxLines);
// `text` as it stands when it fits in `columns`; else its start and its end
// with "..." between them (the end, where device names differ, gets the larger
// half). ASCII dots: a console of an East Asian code page draws "…" two
// columns wide.
std::string shortenMiddle(std::string_view text, size_t columns);

}  // namespace kvcli
