// The record read back: bounded lines from a stream, and table cells that
// cannot drive the terminal.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/single/bounded_lines.h"
#include "cli/single/history.h"

namespace kvcli {
namespace {

struct Read {
  std::vector<std::string> lines;  // "!" for a line too long
  std::vector<size_t> numbers;
};

// Reads `text` through a source giving at most `step` bytes at a time.
Read readLines(const std::string& text, size_t step, size_t maxLine) {
  // The read position, advanced by the source through its reference. Once the text is used up the
  // source returns 0, which ends the input.
  size_t at = 0;
  BoundedLines lines(
      [&](char* buffer, size_t size) {
        const size_t n = std::min({size, step, text.size() - at});
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return n;
      },
      maxLine);
  Read read;
  std::string_view line;
  bool tooLong = false;
  while (lines.next(line, tooLong)) {
    read.lines.push_back(tooLong ? "!" : std::string(line));
    read.numbers.push_back(lines.number());
  }
  return read;
}

struct LinesCase {
  std::string text;
  std::vector<std::string> lines;
};

class BoundedLinesCases : public testing::TestWithParam<LinesCase> {};

TEST_P(BoundedLinesCases, SameLinesWhateverTheReadSize) {
  // Reads of one byte, three bytes and 4 MiB, so that lines come in pieces or many at once. With
  // the bound of 8, a line of 8 characters is kept and one of 9 gives "!".
  for (const size_t step : {size_t{1}, size_t{3}, size_t{1} << 22}) {
    const Read read = readLines(GetParam().text, step, 8);
    EXPECT_EQ(read.lines, GetParam().lines) << "reads of " << step;
    for (size_t i = 0; i < read.numbers.size(); ++i) {
      EXPECT_EQ(read.numbers[i], i + 1);
    }
  }
}

// A last line without a line feed counts as a line, and a closing line feed opens no empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedLinesCases,
    testing::Values(LinesCase{"", {}}, LinesCase{"a\nb\n", {"a", "b"}},
                    LinesCase{"a\n\nlast", {"a", "", "last"}},
                    LinesCase{"12345678\n123456789\nz\n", {"12345678", "!", "z"}},
                    // far longer than the bound and the buffer behind it
                    LinesCase{"a\n" + std::string(3 << 20, 'x') + "\nb\n", {"a", "!", "b"}},
                    LinesCase{"a\n" + std::string(3 << 20, 'x'), {"a", "!"}}));

TEST(HistoryRead, ALineTooLongIsADamagedLineAndTheRestIsRead) {
  const std::string entry = R"({"start":"2026-12-15T23:27:35.328Z","port":"COM4"})";
  // The middle line is valid JSON of kMaxRecordLine + 11 characters, so its length alone makes it
  // damaged.
  const HistoryRead read = readHistory(
      entry + "\n{\"port\":\"" + std::string(kMaxRecordLine, 'x') + "\"}\n" + entry + "\n", {});
  EXPECT_EQ(read.lines, std::vector<std::string>({entry, entry}));
  EXPECT_EQ(read.warnings,
            std::vector<std::string>({"line 2 of the record is damaged and was skipped"}));
}

TEST(HistoryCell, ControlCharactersAreShownAsEscapes) {
  EXPECT_EQ(escapedCell("COM3"), "COM3");
  EXPECT_EQ(escapedCell("/dev/tty\x1b[2J\x1b]0;x\x07"), "/dev/tty\\x1B[2J\\x1B]0;x\\x07");
  EXPECT_EQ(escapedCell("a\tb\nc\rd\x7f"), "a\\x09b\\x0Ac\\x0Dd\\x7F");
  // U+009B is the two bytes C2 9B, shown as one escape. The literal is split because \x takes in
  // all hex digits that follow, and the 2 would join the 9B.
  EXPECT_EQ(escapedCell("C1 \xc2\x9b"
                        "2J"),
            "C1 \\x9B2J");  // CSI in its 8-bit form
  // The bytes 97 and 9C have values of C1 controls but are parts of longer characters here, and C2
  // A9 is a printable sign, so the text must come back unchanged.
  EXPECT_EQ(escapedCell("\xe6\x97\xa5\xe6\x9c\xac \xc2\xa9"), "\xe6\x97\xa5\xe6\x9c\xac \xc2\xa9");
}

}  // namespace
}  // namespace kvcli
