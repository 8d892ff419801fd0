/*
 * Checks the progress display from its figures up to what reaches the terminal. Small functions
 * turn a ProgressSample into a clock, a rate and a time left; formatProgressLine joins them into
 * one line that fits a width; ProgressBar draws that line over the last one. A sample holds, in
 * order, the lines done, the lines in all, the seconds elapsed and the file's size in bytes.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/single/progress.h"

namespace kvcli {
namespace {

// Parts of a second are dropped, so 59.9 is still 00:59. 3723 is 3600 + 2 * 60 + 3, hence 1:02:03.
// A negative time is shown as zero.
TEST(Progress, ClockShowsHoursOnlyWhenThereAreAny) {
  EXPECT_EQ(formatClock(0), "00:00");
  EXPECT_EQ(formatClock(59.9), "00:59");
  EXPECT_EQ(formatClock(425), "07:05");
  EXPECT_EQ(formatClock(3599), "59:59");
  EXPECT_EQ(formatClock(3723), "1:02:03");
  EXPECT_EQ(formatClock(-3), "00:00");
}

// The unit changes at exactly 1024, and only the larger units have a decimal: 11161.6 / 1024 is
// 10.9.
TEST(Progress, RateUnits) {
  EXPECT_EQ(formatRate(0), "0 B/s");
  EXPECT_EQ(formatRate(1023), "1023 B/s");
  EXPECT_EQ(formatRate(1024), "1.0 KiB/s");
  EXPECT_EQ(formatRate(11161.6), "10.9 KiB/s");
  EXPECT_EQ(formatRate(3 * 1024 * 1024), "3.0 MiB/s");
}

// A negative result means unknown, while 0 means done. 25 lines in 10 s is 2.5 a second, so the
// other 75 take 30 s. With no lines in all, bytesSent gives 0 instead of dividing by zero.
TEST(Progress, TimeLeftFollowsThePaceSoFar) {
  EXPECT_LT(secondsLeft({0, 100, 5, 0}), 0);  // no line yet: no pace
  EXPECT_LT(secondsLeft({10, 100, 0, 0}), 0);
  EXPECT_DOUBLE_EQ(secondsLeft({25, 100, 10, 0}), 30);
  EXPECT_DOUBLE_EQ(secondsLeft({100, 100, 40, 0}), 0);
  // The bytes sent are the lines' share of the file.
  EXPECT_DOUBLE_EQ(bytesSent({25, 100, 10, 8000}), 2000);
  EXPECT_DOUBLE_EQ(bytesSent({0, 0, 10, 8000}), 0);
}

TEST(Progress, LineCarriesEveryFigure) {
  // 3686 of 8192 is 44.99 %, shown as 44, so 100 % cannot appear early. The time left is 4506 *
  // 27.4 / 3686 = 33.5 s and is rounded up to 34, while the elapsed 27.4 is rounded down.
  const std::string line = formatProgressLine({3686, 8192, 27.4, 647168}, 100);
  EXPECT_EQ(line,
            " 44% [###############--------------------]  3686/8192 lines  00:27 elapsed  "
            "00:34 left  10.4 KiB/s")
      << line;
}

TEST(Progress, BarKeepsItsLengthWhileTheFiguresChangeTheirs) {
  const auto barLength = [](const ProgressSample& sample) {
    const std::string line = formatProgressLine(sample, 80);
    return line.find(']') - line.find('[');
  };
  const size_t early = barLength({9, 6147, 0.5, 485459});
  EXPECT_EQ(barLength({6000, 6147, 55, 485459}), early);
  EXPECT_EQ(barLength({600, 6147, 5, 485459}), early);  // a rate in KiB/s
}

TEST(Progress, BeforeTheFirstLineTheTimeLeftIsUnknown) {
  const std::string line = formatProgressLine({0, 50, 0.3, 4000}, 100);
  EXPECT_NE(line.find("  0%"), std::string::npos) << line;
  EXPECT_NE(line.find("--:-- left"), std::string::npos) << line;
  EXPECT_NE(line.find("0 B/s"), std::string::npos) << line;
}

TEST(Progress, NarrowTerminalsLoseTheBarThenTheTail) {
  const ProgressSample sample{500, 1000, 10, 80000};
  const std::string wide = formatProgressLine(sample, 200);
  const std::string medium = formatProgressLine(sample, 65);
  const std::string narrow = formatProgressLine(sample, 30);
  EXPECT_NE(wide.find("[####################--------------------]"), std::string::npos);
  EXPECT_EQ(medium.find('['), std::string::npos) << medium;
  EXPECT_NE(medium.find("3.9 KiB/s"), std::string::npos) << medium;
  EXPECT_EQ(narrow, " 50%  00:10 left") << narrow;
  // No width, however small, may give a longer line; one that wrapped could not be redrawn with a
  // carriage return.
  for (int width = 1; width < 120; ++width) {
    EXPECT_LE(formatProgressLine(sample, width).size(), static_cast<size_t>(width));
  }
}

TEST(Progress, NarrowTerminalsDropWholeFiguresNeverCutANumber) {
  const ProgressSample sample{123456, 234567, 4000, 9000000};
  const struct {
    // The first three widths are the exact lengths of their lines. One column less, as from 18 to
    // 17, must drop the whole time left.
    int width;
    const char* line;
  } cases[] = {
      {39, " 52%  123456/234567 lines  1:00:01 left"},
      {56, " 52%  123456/234567 lines  1:06:40 elapsed  1:00:01 left"},
      {18, " 52%  1:00:01 left"},
      {17, " 52%"},
  };
  for (const auto& c : cases) {
    const std::string line = formatProgressLine(sample, c.width);
    EXPECT_LE(line.size(), static_cast<size_t>(c.width)) << line;
    if (line.size() <= static_cast<size_t>(c.width)) {
      EXPECT_EQ(line, c.line) << c.width;
    }
  }
}

TEST(Progress, ResizedBarWipesNoMoreThanTheNewWidth) {
  std::ostringstream out;
  ProgressBar bar(out, 120);
  bar.draw({500, 1000, 10, 80000});
  bar.setWidth(40);
  // Drops the first, wide drawing, so that only what is written after the resize is measured.
  out.str("");
  bar.draw({0, 1000, 10, 80000});  // a shorter line than before
  const std::string drawn = out.str();
  // One carriage return and at most 39 columns: the padding over the old, longer line must also
  // stop at the new width, or it would wrap.
  EXPECT_LE(drawn.size(), 1u + 39u) << drawn;
  EXPECT_EQ(drawn.find('['), std::string::npos) << drawn;
}

TEST(Progress, BarRedrawsOverItselfAndEndsWithANewline) {
  std::ostringstream out;
  ProgressBar bar(out, 200);
  bar.draw({1, 10, 1e6, 0});                        // hours elapsed and left: a long line
  const size_t firstLength = out.str().size() - 1;  // without the leading CR
  bar.draw({10, 10, 1, 0});
  bar.finish();
  const std::string text = out.str();
  ASSERT_EQ(text.front(), '\r');
  const size_t second = text.find('\r', 1);
  ASSERT_NE(second, std::string::npos);
  // The shorter second drawing wipes what the first one left.
  EXPECT_EQ(text.size() - second - 2, firstLength) << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_LE(firstLength, 199u);  // the last column is never written
}

TEST(Progress, ClearLeavesAnEmptyLine) {
  std::ostringstream out;
  ProgressBar bar(out, 80);
  bar.clear();
  EXPECT_EQ(out.str(), "");  // nothing drawn, nothing to wipe
  bar.draw({5, 10, 3, 1000});
  const size_t drawn = out.str().size() - 1;
  bar.clear();
  // Skips the first carriage return and the line, leaving what clear() wrote: back to the start, a
  // space over each column, and back again.
  EXPECT_EQ(out.str().substr(drawn + 1), "\r" + std::string(drawn, ' ') + "\r");
  bar.finish();  // nothing stands on the line: no empty line is left behind
  EXPECT_EQ(out.str().back(), '\r');
}

}  // namespace
}  // namespace kvcli
