#pragma once
// The progress line shown on a terminal while the image goes out: pure
// formatting, so that every figure on it can be checked without a terminal.

#include <cstdint>
#include <ostream>
#include <string>

namespace kvcli {

struct ProgressSample {
  int32_t linesDone = 0;
  int32_t linesTotal = 0;
  double seconds = 0;       // since the transfer began
  uint64_t imageBytes = 0;  // size of the image file
};

// "07:05" below an hour, "1:02:03" from an hour on.
std::string formatClock(double seconds);
// "950 B/s", "9.4 KiB/s", "1.2 MiB/s".
std::string formatRate(double bytesPerSecond);
// Bytes sent so far, from the lines done and the image's average line length
// (each line goes out with its CR in place of the file's line end).
double bytesSent(const ProgressSample& sample);
// Time left at the pace so far; negative while there is no pace to go by.
double secondsLeft(const ProgressSample& sample);

// One line, at most `width` columns (UTF-8 free, so bytes are columns):
// " 45% [#########-----------]  3686/8192 lines  00:27 elapsed  00:33 left  10.9 KiB/s"
// The bar shrinks, then goes, on narrow terminals; narrower still, whole
// figures go (the rate first, the time left last), never a part of one.
std::string formatProgressLine(const ProgressSample& sample, int width);

// Draws the progress line again and again on one terminal line.
class ProgressBar {
 public:
  ProgressBar(std::ostream& out, int width) : m_out(out), m_width(width) {}
  void draw(const ProgressSample& sample);
  // The terminal was resized: the next draw fits the new width.
  void setWidth(int width);
  // Wipes the line so that a message can take it; the next draw brings it back.
  void clear();
  // Leaves the last drawing on its own line.
  void finish();

 private:
  std::ostream& m_out;
  int m_width;
  size_t m_shown = 0;  // length of what stands on the line now
};

}  // namespace kvcli
