#include "cli/terminal/text_width.h"

#include <cstdint>

namespace kvcli {

namespace {

struct Character {
  size_t bytes;
  size_t columns;
};

bool isWide(uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x20000 && c <= 0x3FFFD);
}

// The character at the start of `text`; a byte that starts no valid
// character counts as one of one column (the terminal shows a mark for it).
Character characterAt(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || length > text.size()) {
    return {1, 1};
  }
  uint32_t code = lead & (0x3F >> (length - 1));
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) {
      return {1, 1};
    }
    code = code << 6 | (next & 0x3F);
  }
  return {length, isWide(code) ? 2u : 1u};
}

}  // namespace

size_t columnsOf(std::string_view text) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    const Character c = characterAt(text.substr(i));
    i += c.bytes;
    columns += c.columns;
  }
  return columns;
}

std::string_view firstColumns(std::string_view text, size_t columns) {
  size_t used = 0;
  size_t end = 0;
  while (end < text.size()) {
    const Character c = characterAt(text.substr(end));
    if (used + c.columns > columns) {
      break;
    }
    used += c.columns;
    end += c.bytes;
  }
  return text.substr(0, end);
}

std::string fitColumns(std::string_view text, size_t columns) {
  std::string fitted(firstColumns(text, columns));
  fitted.append(columns - columnsOf(fitted), ' ');
  return fitted;
}

std::vector<std::string> wrapWords(std::string_view text, size_t columns, size_t maxLines) {
  std::vector<std::string> lines;
  while (!text.empty() && lines.size() < maxLines && columns > 0) {
    std::string_view line = firstColumns(text, columns);
    // Back to the last blank, unless the line is the text's end or a word fills it.
    if (line.size() < text.size() && text[line.size()] != ' ' && lines.size() + 1 < maxLines) {
      if (const size_t blank = line.rfind(' '); blank != std::string_view::npos) {
        line = line.substr(0, blank);
      }
    }
    lines.emplace_back(line);
    text.remove_prefix(line.size());
    while (!text.empty() && text.front() == ' ') {
      text.remove_prefix(1);
    }
  }
  return lines;
}

std::string shortenMiddle(std::string_view text, size_t columns) {
  constexpr std::string_view kDots = "...";
  const size_t total = columnsOf(text);
  if (total <= columns) {
    return std::string(text);
  }
  if (columns <= kDots.size() + 1) {
    return std::string(firstColumns(text, columns));
  }
  const size_t kept = columns - kDots.size();
  const std::string_view head = firstColumns(text, kept / 2);
  // The end: skip characters from the front until what is left fits.
  const size_t tailColumns = kept - columnsOf(head);
  size_t from = 0;
  size_t left = total;
  while (left > tailColumns) {
    const Character c = characterAt(text.substr(from));
    from += c.bytes;
    left -= c.columns;
  }
  return std::string(head) + std::string(kDots) + std::string(text.substr(from));
}

}  // namespace kvcli
