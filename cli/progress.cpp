/*
 * Turns a progress sample into one line of text and keeps that line up to date on a terminal.
 * formatProgressLine joins percentage, bar and figures, using the small formatters and estimates
 * above it. ProgressBar writes the line over the previous one with a carriage return and remembers
 * in m_shown how many columns it has to blank out.
 */
#include "progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "progress_text.h"

namespace kvcli {

namespace {
constexpr int kMinBar = 10;
constexpr int kMaxBar = 40;
}  // namespace

// Fractions are cut off and negative times count as 0: 75.9 gives 01:15, and 3725 gives 1:02:05.
std::string formatClock(double seconds) {
  const auto whole = static_cast<long long>(std::max(0.0, seconds));
  char text[32];
  if (whole < 3600) {
    std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  }
  return text;
}

// The unit changes at 1024 and at 1024 * 1024, so 1536 gives 1.5 KiB/s.
std::string formatRate(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond < 1024) {
    std::snprintf(text, sizeof text, "%.0f B/s", std::max(0.0, bytesPerSecond));
  } else if (bytesPerSecond < 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024);
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB/s", bytesPerSecond / (1024 * 1024));
  }
  return text;
}

// An estimate that treats all lines as equally long. The cast comes first, so the product is
// formed in double and cannot overflow an integer.
double bytesSent(const ProgressSample& sample) {
  if (sample.linesTotal <= 0) {
    return 0;
  }
  return static_cast<double>(sample.imageBytes) * sample.linesDone / sample.linesTotal;
}

// Assumes the average pace so far: 200 of 1000 lines in 10 seconds leave 40. -1 means that there
// is no pace to go by yet, shown as --:--.
double secondsLeft(const ProgressSample& sample) {
  if (sample.linesDone <= 0 || sample.seconds <= 0) {
    return -1;
  }
  const int32_t left = std::max(0, sample.linesTotal - sample.linesDone);
  return sample.seconds * left / sample.linesDone;
}

std::string formatProgressLine(const ProgressSample& sample, int width) {
  const int percent = percentDone(sample.linesDone, sample.linesTotal);
  const double left = secondsLeft(sample);
  const double rate = sample.seconds > 0 ? bytesSent(sample) / sample.seconds : 0;
  char figures[160];
  std::snprintf(figures, sizeof figures, "  %d/%d lines  %s elapsed  %s left  %s", sample.linesDone,
                sample.linesTotal, formatClock(sample.seconds).c_str(),
                left < 0 ? "--:--" : formatClock(std::ceil(left)).c_str(),
                formatRate(rate).c_str());
  char head[8];
  std::snprintf(head, sizeof head, "%3d%%", percent);
  std::string line = head;
  // The bar keeps its length while the figures change theirs: it gets what
  // the widest usual figures leave, " [" and "]" besides.
  char widest[96];
  std::snprintf(widest, sizeof widest, "  %d/%d lines  00:00 elapsed  00:00 left  1023.9 KiB/s",
                sample.linesTotal, sample.linesTotal);
  const size_t figuresWidth = std::max(std::strlen(widest), std::strlen(figures));
  // With 1000 lines and a width of 79, the head takes 4 columns and the widest figures 58, which
  // leaves a bar of 14; at 50 percent 7 of them are filled.
  const int room = width - static_cast<int>(line.size() + figuresWidth) - 3;
  if (room >= kMinBar) {
    const int bar = std::min(room, kMaxBar);
    const int filled = std::clamp(percent, 0, 100) * bar / 100;
    line += " [" + std::string(filled, '#') + std::string(bar - filled, '-') + "]";
  }
  line += figures;
  // A width of 0 or less leaves the line uncut.
  if (width > 0 && static_cast<int>(line.size()) > width) {
    line.resize(width);
  }
  return line;
}

void ProgressBar::draw(const ProgressSample& sample) {
  // One column short of the width: writing the last column wraps on some terminals.
  const std::string line = formatProgressLine(sample, m_width - 1);
  m_out << '\r' << line;
  if (line.size() < m_shown) {
    m_out << std::string(m_shown - line.size(), ' ');
  }
  m_out << std::flush;
  // Keeps the longest length drawn, so a shorter line is padded over all that was there.
  m_shown = std::max(m_shown, line.size());
}

void ProgressBar::clear() {
  if (m_shown > 0) {
    m_out << '\r' << std::string(m_shown, ' ') << '\r' << std::flush;
    m_shown = 0;
  }
}

// Leaves the last line standing and moves below it, where clear() wipes it; a second call writes
// nothing.
void ProgressBar::finish() {
  if (m_shown > 0) {
    m_out << '\n' << std::flush;
    m_shown = 0;
  }
}

}  // namespace kvcli
