#include "cli/terminal/live_drawing.h"

#include <algorithm>

#include "cli/terminal/text_width.h"

namespace kvcli {

// Up to the first row of the last drawing. A terminal made narrower since
// then may have wrapped its lines onto more rows, as most terminals now do.
std::string LiveDrawing::upOver(int width) {
  const size_t columns = static_cast<size_t>(std::max(1, width));
  size_t rows = 0;
  for (const size_t drawn : m_drawn) {
    rows += std::max<size_t>(1, (drawn + columns - 1) / columns);
  }
  m_drawn.clear();
  return rows > 0 ? "\r\x1b[" + std::to_string(rows) + "A" : std::string();
}

std::string LiveDrawing::redraw(const std::vector<std::string>& lines, int width) {
  return redraw(lines, width, {});
}

std::string LiveDrawing::redraw(const std::vector<std::string>& lines, int width,
                                const std::vector<std::string>& colours) {
  std::string text = upOver(width);
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool coloured = i < colours.size() && !colours[i].empty();
    if (coloured) {
      text.append(colours[i]);
    }
    text.append(lines[i]);
    if (coloured) {
      text.append("\x1b[0m");
    }
    text.append("\x1b[K\n");
    m_drawn.push_back(columnsOf(lines[i]));
  }
  text.append("\x1b[J");
  return text;
}

std::string LiveDrawing::wipe(int width) {
  std::string text = upOver(width);
  if (!text.empty()) {
    text.append("\x1b[J");
  }
  return text;
}

}  // namespace kvcli
