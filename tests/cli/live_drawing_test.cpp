#include "cli/terminal/live_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvcli {
namespace {

// How far each redraw goes back up: the rows the last drawing took on a
// terminal of the width now, a wrapped line counting for each of its rows.
TEST(LiveDrawing, GoesBackUpOverTheRowsTheLastDrawingTook) {
  struct Case {
    std::vector<std::string> first;
    int widthNow;
    std::string start;
  };
  const Case cases[] = {
      {{}, 80, ""},
      {{"COM3  PASS", "2 boards"}, 80, "\r\x1b[2A"},
      {{std::string(79, 'x'), "ok"}, 80, "\r\x1b[2A"},
      // Made narrower: the 79 columns now wrap onto two rows of 40.
      {{std::string(79, 'x'), "ok"}, 40, "\r\x1b[3A"},
      // Wide characters take two columns each.
      {{"更新が完了しました"}, 10, "\r\x1b[2A"},
  };
  for (const Case& test : cases) {
    LiveDrawing drawing;
    const std::string first = drawing.redraw(test.first, 80);
    EXPECT_EQ(first.rfind("\r\x1b[", 0), std::string::npos) << "nothing to go up over at first";
    const std::string again = drawing.redraw({"a"}, test.widthNow);
    EXPECT_EQ(again.substr(0, test.start.size()), test.start);
    EXPECT_EQ(again.substr(test.start.size()), "a\x1b[K\n\x1b[J");
  }
}

// A line in colour is wrapped in its sequence and the reset, and the colour
// takes no column: going back up counts the text alone.
TEST(LiveDrawing, AColourTakesNoColumn) {
  LiveDrawing drawing;
  const std::string first = drawing.redraw({std::string(40, 'x'), "plain"}, 40, {"\x1b[32m", ""});
  EXPECT_EQ(first, "\x1b[32m" + std::string(40, 'x') + "\x1b[0m\x1b[K\nplain\x1b[K\n\x1b[J");
  EXPECT_EQ(drawing.redraw({"a"}, 40).substr(0, 5), "\r\x1b[2A");
}

TEST(LiveDrawing, WipeTakesTheDrawingAwayOnce) {
  LiveDrawing drawing;
  EXPECT_EQ(drawing.wipe(80), "");
  drawing.redraw({"one", "two", "three"}, 80);
  EXPECT_EQ(drawing.wipe(80), "\r\x1b[3A\x1b[J");
  EXPECT_EQ(drawing.wipe(80), "") << "a wiped drawing is not gone over again";
  EXPECT_EQ(drawing.redraw({"x"}, 80), "x\x1b[K\n\x1b[J");
}

}  // namespace
}  // namespace kvcli
