// The percent that the progress window and the command line's progress line
// both show: one rule for both.

#include <gtest/gtest.h>

#include "texts/progress_text.h"

namespace {

TEST(ProgressText, PercentIsTruncatedAsTheWindowShowsIt) {
  const struct {
    int32_t done, total;
    int percent;
  } cases[] = {
      {29, 100, 28},  // 29 / 100 * 100.0 is 28.999...
      {57, 100, 56},
      {58, 100, 57},
      {1, 3, 33},
      {2, 3, 66},
      {7, 7, 100},
      {0, 5, 0},
      {0, 0, 100},  // nothing to send is all sent
      {2147483647, 2147483647, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percentDone(c.done, c.total), c.percent) << c.done << " of " << c.total;
  }
}

}  // namespace
