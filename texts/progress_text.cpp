#include "texts/progress_text.h"

#include <algorithm>
#include <climits>
#include <cstdio>

int percentDone(int32_t lineNo, int32_t lineTotal) {
  if (lineTotal == 0) {
    return 100;  // nothing to send is all sent, and no division by zero
  }
  // Divided first, multiplied second, as doubles: 29 of 100 is 28.999... and
  // shows 28.
  const double percent = static_cast<double>(lineNo) / static_cast<double>(lineTotal) * 100.0;
  return static_cast<int>(
      std::clamp(percent, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

std::string percentText(int percent) {
  return std::to_string(percent) + "%転送完了";
}

std::string elapsedText(int64_t elapsedSeconds) {
  // A calendar clock set back during an update must not show a negative time.
  const int64_t seconds = std::max<int64_t>(elapsedSeconds, 0);
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", static_cast<int>(seconds % 3600 / 60),
                static_cast<int>(seconds % 60));
  return std::string("経過時間 ") + clock;
}
