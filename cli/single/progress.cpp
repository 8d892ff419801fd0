#include "cli/single/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "texts/cli.h"
#include "texts/progress_text.h"

namespace kvcli {

namespace {
constexpr int kMinBar = 10;
constexpr int kMaxBar = 40;
}  // namespace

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

double bytesSent(const ProgressSample& sample) {
  if (sample.linesTotal <= 0) {
    return 0;
  }
  return static_cast<double>(sample.imageBytes) * sample.linesDone / sample.linesTotal;
}

double secondsLeft(const ProgressSample& sample) {
  if (sample.linesDone <= 0 || sample.seconds <= 0) {
    return -1;
  }
  const int32_t left = std::max(0, sample.linesTotal - sample.linesDone);
  return sample.seconds * left / sample.linesDone;
}

namespace {

// One figure of the line: its text now, and the widest it usually gets, so
// that the bar does not move while the figures change their lengths.
struct Figure {
  std::string text;
  std::string widest;
  size_t width() const { return 2 + std::max(text.size(), widest.size()); }
};

enum FigureIndex { kLines, kElapsed, kLeft, kRate, kFigureCount };
// Which figures a narrow terminal loses first; the percentage and the time
// left stay longest.
constexpr FigureIndex kDropOrder[] = {kRate, kElapsed, kLines, kLeft};

std::string formatted(const char* format, auto... values) {
  char text[96];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::vector<Figure> figuresOf(const ProgressSample& sample) {
  const double left = secondsLeft(sample);
  const double rate = sample.seconds > 0 ? bytesSent(sample) / sample.seconds : 0;
  return {
      {texts::cli::linesOf(sample.linesDone, sample.linesTotal),
       texts::cli::linesOf(sample.linesTotal, sample.linesTotal)},
      {texts::cli::elapsed(formatClock(sample.seconds)), texts::cli::elapsed("00:00")},
      {texts::cli::left(left < 0 ? std::string("--:--") : formatClock(std::ceil(left))),
       texts::cli::left("00:00")},
      {formatRate(rate), "1023.9 KiB/s"},
  };
}

}  // namespace

std::string formatProgressLine(const ProgressSample& sample, int width) {
  const int percent = percentDone(sample.linesDone, sample.linesTotal);
  std::string line = formatted("%3d%%", percent);
  const std::vector<Figure> figures = figuresOf(sample);
  bool shown[kFigureCount] = {true, true, true, true};
  size_t figuresWidth = 0;
  for (const Figure& figure : figures) {
    figuresWidth += figure.width();
  }
  // Whole figures go, never a part of one: a cut number reads as another.
  bool dropped = false;
  for (const FigureIndex drop : kDropOrder) {
    if (width <= 0 || static_cast<int>(line.size() + figuresWidth) <= width) {
      break;
    }
    shown[drop] = false;
    figuresWidth -= figures[drop].width();
    dropped = true;
  }
  // The bar is the first thing to go: it comes back only with every figure.
  const int room = width - static_cast<int>(line.size() + figuresWidth) - 3;
  if (room >= kMinBar && !dropped) {
    const int bar = std::min(room, kMaxBar);
    const int filled = std::clamp(percent, 0, 100) * bar / 100;
    line += " [" + std::string(filled, '#') + std::string(bar - filled, '-') + "]";
  }
  for (int i = 0; i < kFigureCount; ++i) {
    if (shown[i]) {
      line += "  " + figures[i].text;
    }
  }
  if (width > 0 && static_cast<int>(line.size()) > width) {
    line.resize(width);  // narrower than the percentage alone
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
  m_shown = std::max(m_shown, line.size());
}

void ProgressBar::setWidth(int width) {
  if (width == m_width) {
    return;
  }
  m_width = width;
  // What stood on the line beyond the new width has wrapped or been cut by
  // the terminal; wiping to the old length would spill onto another line.
  m_shown = std::min(m_shown, static_cast<size_t>(std::max(0, width - 1)));
}

void ProgressBar::clear() {
  if (m_shown > 0) {
    m_out << '\r' << std::string(m_shown, ' ') << '\r' << std::flush;
    m_shown = 0;
  }
}

void ProgressBar::finish() {
  if (m_shown > 0) {
    m_out << '\n' << std::flush;
    m_shown = 0;
  }
}

}  // namespace kvcli
