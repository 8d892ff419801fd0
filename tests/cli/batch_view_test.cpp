// The batch's live lines on terminals of every size: nothing wider than the
// terminal, never more rows than it has, long names shortened in the middle,
// the figures in columns.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/batch/batch.h"
#include "cli/terminal/text_width.h"

namespace kvcli {
namespace {

const std::string kLongName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

PortRun running(const std::string& name, PortState state, int32_t done, double seconds) {
  PortRun run;
  run.port = {name, ""};
  run.status = {state, done, state == PortState::Handshake ? 0 : 8192};
  run.seconds = seconds;
  run.sendingFrom = state == PortState::Handshake ? -1 : 1;
  return run;
}

PortRun ended(const std::string& name, int exitStatus, int32_t done) {
  PortRun run;
  run.port = {name, ""};
  run.status = {exitStatus == 0 ? PortState::Done : PortState::Failed, done, 8192};
  run.exitStatus = exitStatus;
  run.seconds = 61;
  return run;
}

// Three ports in three states, with `name` as the first one's name.
std::vector<PortRun> threePorts(const std::string& name) {
  return {running(name, PortState::Sending, 4096, 28), ended("COM4", 14, 30),
          running("COM5", PortState::Handshake, 0, 3)};
}

TEST(BatchView, TextWidthsCountColumnsAndCutWholeCharacters) {
  EXPECT_EQ(columnsOf("COM3"), 4u);
  EXPECT_EQ(columnsOf("/tmp/更新/ポート"), 16u);  // two columns a character of CJK
  EXPECT_EQ(firstColumns("更新", 3), "更");
  EXPECT_EQ(fitColumns("COM3", 6), "COM3  ");
  EXPECT_EQ(shortenMiddle("COM3", 4), "COM3");
  EXPECT_EQ(shortenMiddle(kLongName, 20), "/dev/ser...f00-port0");
  // The end's columns cannot be met with characters of two: a column less.
  EXPECT_EQ(shortenMiddle("/dev/更新更新更新更新", 12), "/dev...更新");
  for (size_t width = 0; width < 30; ++width) {
    EXPECT_LE(columnsOf(shortenMiddle("/dev/更新更新更新更新/port", width)), width) << width;
  }
}

struct SizeCase {
  int width;
  bool longName;
  size_t nameColumns;  // what the first port's name takes
  bool bar;
  bool rate;
};

TEST(BatchView, LinesFitTheWidthWithTheirFiguresInColumns) {
  const SizeCase cases[] = {
      {40, false, 4, false, false}, {40, true, 8, false, false}, {80, false, 4, false, false},
      {80, true, 21, false, false}, {200, false, 4, true, true}, {200, true, 62, true, true},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.longName ? " long" : " short"));
    const std::string name = c.longName ? kLongName : "COM3";
    const std::vector<std::string> lines =
        formatBatchScreen(threePorts(name), c.width, 24, 16000, "");
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
      EXPECT_LT(columnsOf(line), static_cast<size_t>(c.width)) << line;
    }
    const std::string& sending = lines[0];
    EXPECT_EQ(sending.find("...") != std::string::npos, c.longName && c.nameColumns < 62)
        << sending;
    EXPECT_EQ(sending.rfind(shortenMiddle(name, c.nameColumns) + "  ", 0), 0u) << sending;
    EXPECT_NE(sending.find(" 50%"), std::string::npos) << sending;
    EXPECT_EQ(sending.find('[') != std::string::npos, c.bar) << sending;
    EXPECT_EQ(sending.find("B/s") != std::string::npos, c.rate) << sending;
    // The state's column starts after the name's, on every line.
    EXPECT_EQ(sending.find("sending"), c.nameColumns + 2) << sending;
    EXPECT_EQ(lines[1].find("failed"), c.nameColumns + 2) << lines[1];
    if (c.width >= 80) {
      // The lines' counts stand under each other, whoever is at which count.
      EXPECT_EQ(sending.find("/8192"), lines[1].find("/8192")) << sending << "\n" << lines[1];
    }
  }
}

TEST(BatchView, TheFiguresOfEachStateAt120Columns) {
  const std::vector<std::string> lines = formatBatchScreen(threePorts("COM3"), 121, 24, 16000, "");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(
      lines[0],
      "COM3  sending                   50% [#############-------------]      4096/8192  00:28 "
      "elapsed  00:27 left       296 B/s");
  // Ended: what it sent and the time it took.
  EXPECT_EQ(lines[1], "COM4  failed" + std::string(60, ' ') + "30/8192  01:01");
  // Greeting the device: nothing counted yet.
  EXPECT_EQ(lines[2], "COM5  handshake" + std::string(66, ' ') + "00:03 elapsed");
  EXPECT_EQ(lines[0].find("00:28"), lines[2].find("00:03"));
}

// No time left and no rate from a pace not yet known: no line acknowledged,
// or the sending just begun.
TEST(BatchView, TimeLeftOnlyOnceThePaceIsKnown) {
  for (const PortRun& run : {running("COM3", PortState::Sending, 0, 30),
                             running("COM3", PortState::Sending, 100, 2.5)}) {
    const std::string line = formatPortLine(run, 4, 200, 16000);
    EXPECT_EQ(line.find("left"), std::string::npos) << line;
    EXPECT_EQ(line.find("B/s"), std::string::npos) << line;
    EXPECT_NE(line.find("elapsed"), std::string::npos) << line;
  }
  const std::string known =
      formatPortLine(running("COM3", PortState::Sending, 100, 3.5), 4, 200, 16000);
  EXPECT_NE(known.find("left"), std::string::npos) << known;
}

// A process held by SIGSTOP tells nothing: its line says so instead of its
// last figures, which would look alive; the lines per change say it once.
TEST(BatchView, APortHeldStoppedSaysSinceWhen) {
  PortRun run = running("COM3", PortState::Sending, 100, 30);
  run.stoppedSince = 18;
  EXPECT_EQ(formatPortLine(run, 4, 200, 16000), "COM3  stopped by a signal since 12 s");
  EXPECT_EQ(formatStateChange(run), "COM3: stopped by a signal");
  run.stoppedSince = -1;
  EXPECT_NE(formatPortLine(run, 4, 200, 16000).find("sending"), std::string::npos);
}

TEST(BatchView, PortsBeyondTheRowsAreCountedOnTheLastLine) {
  std::vector<PortRun> runs;
  for (int i = 1; i <= 40; ++i) {
    const std::string name = "COM" + std::to_string(i);
    runs.push_back(i % 8 == 0   ? ended(name, 0, 8192)
                   : i % 5 == 0 ? ended(name, 14, 30)
                                : running(name, PortState::Sending, 100 * i, 20));
  }
  const std::vector<std::string> lines = formatBatchScreen(runs, 80, 10, 16000, "");
  ASSERT_EQ(lines.size(), 9u);  // a row kept free: the last line feed must not scroll
  // The running ports first, in their order.
  EXPECT_EQ(lines[0].rfind("COM1 ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[4].rfind("COM6 ", 0), 0u) << lines[4];
  EXPECT_EQ(lines[7].rfind("COM11 ", 0), 0u) << lines[7];
  // 28 running (8 shown), 7 failed, 5 done.
  EXPECT_EQ(lines[8], "+ 32 more: 20 sending, 5 done, 7 failed");

  // Three ports have room as they are.
  EXPECT_EQ(formatBatchScreen(threePorts("COM3"), 80, 10, 16000, "").size(), 3u);
  // One row: only the count.
  EXPECT_EQ(formatBatchScreen(runs, 80, 2, 16000, ""),
            std::vector<std::string>{"40 ports: 28 sending, 5 done, 7 failed"});
}

TEST(BatchView, AHintGoesBelowWhenThereIsRoom) {
  const std::string hint = "press Ctrl-C again to stop every port after its current exchange";
  const std::vector<std::string> lines = formatBatchScreen(threePorts("COM3"), 40, 24, 16000, hint);
  EXPECT_EQ(lines, (std::vector<std::string>{lines[0], lines[1], lines[2],
                                             "press Ctrl-C again to stop every port",
                                             "after its current exchange"}));
  std::vector<PortRun> many(20, running("COM3", PortState::Sending, 5, 1));
  const std::vector<std::string> full = formatBatchScreen(many, 80, 10, 16000, hint);
  ASSERT_EQ(full.size(), 9u);
  EXPECT_EQ(full[7], "+ 13 more: 13 sending");
  EXPECT_EQ(full[8], hint);
  // Three rows: a port's line (here the count) and the hint's first line, cut.
  EXPECT_EQ(formatBatchScreen(many, 30, 3, 16000, hint),
            (std::vector<std::string>{"20 ports: 20 sending", "press Ctrl-C again to stop ev"}));
}

TEST(BatchView, WordsWrapAtBlanksAndTheLastLineIsCut) {
  EXPECT_EQ(wrapWords("stop every port now", 10, 3),
            (std::vector<std::string>{"stop every", "port now"}));
  EXPECT_EQ(wrapWords("stop every port now", 10, 1), std::vector<std::string>{"stop every"});
  EXPECT_EQ(wrapWords("stop every port now", 8, 2), (std::vector<std::string>{"stop", "every po"}));
  EXPECT_EQ(wrapWords("/dev/serial/by-id/x", 8, 3),
            (std::vector<std::string>{"/dev/ser", "ial/by-i", "d/x"}));
  EXPECT_TRUE(wrapWords("", 8, 3).empty());
}

}  // namespace
}  // namespace kvcli
