#pragma once
// Lines drawn again and again in place on a terminal (the batch's ports, the
// station's slots): each redraw goes back up over the last one, so the
// drawing must know how many rows that took, counting the lines a terminal
// made narrower since has wrapped.

#include <string>
#include <vector>

namespace kvcli {

class LiveDrawing {
 public:
  // The escapes and `lines` that draw them over the last drawing, each line
  // wiped to its end and what a larger drawing left below wiped too.
  // `width`: the terminal's columns now.
  std::string redraw(const std::vector<std::string>& lines, int width);
  // The same with each line in its colour: `colours[i]` is the SGR sequence
  // that starts line i ("\x1b[32m"), empty for none. A colour takes no column.
  std::string redraw(const std::vector<std::string>& lines, int width,
                     const std::vector<std::string>& colours);
  // The escapes that take the last drawing away, so that a line that stays
  // (a warning) can take its place; nothing when nothing is drawn.
  std::string wipe(int width);

 private:
  std::string upOver(int width);

  std::vector<size_t> m_drawn;  // the columns of each line of the last drawing
};

}  // namespace kvcli
