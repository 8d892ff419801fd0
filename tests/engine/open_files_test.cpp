// Opening an update: the image's line count, the log's creation, and what is
// left open when either fails.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "engine/log_markers.h"
#include "tests/engine/engine_fixture.h"

namespace kvtest {
namespace {

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

// A line is what the transfer would send, so lines is both the total that OpenFiles stores and the
// number of times readLine then returns Line.
struct CountCase {
  const char* name;
  std::string content;
  int lines;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside
// CountCase; without it a failing case is printed as raw bytes.
void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.name;
}

class LineCount : public EngineTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(LineCount, CountsLikeTheTransferReads) {
  const auto path = m_dir / "image.mot";
  writeFile(path, GetParam().content);
  ASSERT_TRUE(g_job.OpenFiles(path.string(), true));
  EXPECT_EQ(g_job.m_nLineTotal, GetParam().lines);
  // The counting pass must leave no text behind in the job's current line.
  EXPECT_EQ(g_job.m_strMotLine, "");
  // Rewound: the transfer reads the same lines from the start.
  int read = 0;
  std::string line;
  // Any result other than Line ends the loop, so a read that fails midway shows up as too low a
  // count.
  while (g_job.m_motFile.readLine(line) == MotFile::ReadResult::Line) {
    ++read;
  }
  EXPECT_EQ(read, GetParam().lines);
}

// An LF closes a line and bytes after the last LF form one more, so "a\nb\n\n" is a, b and an
// empty third line. The limit applies to the text without its line end: exactly kLineLimit
// characters followed by CR LF still pass.
INSTANTIATE_TEST_SUITE_P(
    OpenFiles, LineCount,
    ::testing::Values(CountCase{"TwoWithLf", "a\nb\n", 2}, CountCase{"LastWithoutLf", "a\nb", 2},
                      CountCase{"ExtraEmptyLine", "a\nb\n\n", 3},
                      CountCase{"CrLf", "a\r\nb\r\n", 2}, CountCase{"OnlyLf", "\n", 1},
                      // 80,020 bytes: the 17th line crosses the 64 KiB read buffer's edge.
                      CountCase{"LongerThanTheReadBuffer",
                                repeated(std::string(4000, 'x') + "\n", 20), 20},
                      // DOS tools' end-of-file mark at the end is no line; inside, a byte.
                      CountCase{"EndMarkAfterTheLastLine", "a\r\nb\r\n\x1A", 2},
                      CountCase{"EndMarksOnTheLastLine", "a\nb\x1A\x1A", 2},
                      CountCase{"EndMarkWithALineEnd", "a\n\x1A\r\n", 1},
                      CountCase{"MarkBeforeMoreLines", "a\n\x1A\nb\n", 3},
                      CountCase{"LinesAtTheLimit",
                                std::string(MotFile::kLineLimit, 'x') + "\r\n" +
                                    std::string(MotFile::kLineLimit, 'y'),
                                2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, LinesKeepTheirBytesAndLoseOnlyTheLineEnd) {
  const auto path = m_dir / "image.mot";
  // Only a CR directly before an LF belongs to the line end. The second line has two and keeps the
  // first; "last\r" has no LF and keeps its CR.
  writeFile(path, std::string("a\rb\r\n\xff\xfe\r\r\nlast\r", 15));
  ASSERT_TRUE(g_job.OpenFiles(path.string(), true));
  std::string line;
  std::vector<std::string> lines;
  while (g_job.m_motFile.readLine(line) == MotFile::ReadResult::Line) {
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a\rb", "\xff\xfe\r", "last\r"}));
}

// The mark counts as one only at the very end of the file, so the first line keeps its \x1A. In
// "last\r\x1A" the CR before the mark goes too, although a final CR without a mark is kept.
TEST_F(EngineTest, AnEndMarkAtTheEndIsTakenOffTheLastLineAndNoted) {
  const auto path = m_dir / "image.mot";
  for (const std::string& content :
       {std::string("x\x1A\nlast\r\x1A"), std::string("x\x1A\nlast\n\x1A")}) {
    writeFile(path, content);
    ASSERT_TRUE(g_job.OpenFiles(path.string(), true));
    std::string line;
    std::vector<std::string> lines;
    while (g_job.m_motFile.readLine(line) == MotFile::ReadResult::Line) {
      lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"x\x1A", "last"}));
    EXPECT_TRUE(g_job.m_motFile.sawEndMark());
    g_job.m_motFile.close();
    g_job.m_logFile.close();
  }
  writeFile(path, "a\n\x1A\nb\n");
  ASSERT_TRUE(g_job.OpenFiles(path.string(), true));
  // The same file object reported a mark in the loop above, so this also shows that a new open
  // clears the earlier finding.
  EXPECT_FALSE(g_job.m_motFile.sawEndMark());
}

TEST_F(EngineTest, OpenFilesWritesTheStartMarker) {
  const auto path = m_dir / "image.mot";
  writeFile(path, "S9030000FC\n");
  ASSERT_TRUE(g_job.OpenFiles(path.string(), true));
  // The exact bytes matter: a log holding just this entry is not kept by the next start, so it
  // cannot displace the trace of a failed update.
  EXPECT_EQ(logBytes(), "****[LOG START]****\r\n");
}

TEST_F(EngineTest, NotChosenTouchesNoFile) {
  const auto path = m_dir / "image.mot";
  writeFile(path, "a\n");
  // The image exists and can be read, so the false argument alone causes the refusal.
  EXPECT_FALSE(g_job.OpenFiles(path.string(), false));
  EXPECT_FALSE(g_job.m_motFile.isOpen());
  EXPECT_FALSE(std::filesystem::exists(g_job.m_strLogPath));
}

// The image is opened before the log is touched, so a wrong path costs no log, and the reason
// stays readable in errorText after the failure.
TEST_F(EngineTest, MissingImageCreatesNoLog) {
  EXPECT_FALSE(g_job.OpenFiles((m_dir / "missing.mot").string(), true));
  EXPECT_FALSE(std::filesystem::exists(g_job.m_strLogPath));
  EXPECT_NE(g_job.m_motFile.errorText(), "");
}

TEST_F(EngineTest, UnreadableImageFailsWithBothFilesClosed) {
  // A folder opens, but reading it fails: the count must not pass for a success.
  EXPECT_FALSE(g_job.OpenFiles(m_dir.string(), true));
  EXPECT_FALSE(g_job.m_motFile.isOpen());
  EXPECT_FALSE(g_job.m_logFile.isOpen());
}

TEST_F(EngineTest, LogThatCannotBeCreatedClosesTheImage) {
  const auto path = m_dir / "image.mot";
  writeFile(path, "a\n");
  // The missing parent folder makes the log fail once the image is already open, so OpenFiles has
  // to undo its own earlier step.
  g_job.m_strLogPath = (m_dir / "no-such-folder" / "log.txt").string();
  EXPECT_FALSE(g_job.OpenFiles(path.string(), true));
  EXPECT_FALSE(g_job.m_motFile.isOpen());
}

TEST_F(EngineTest, LogHeldByAnotherProgramFailsUntilItIsFree) {
  const auto path = m_dir / "image.mot";
  writeFile(path, "a\n");
  writeFile(g_job.m_strLogPath, "an earlier log");
  int other = ::open(g_job.m_strLogPath.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  // A flock lock belongs to the open file description, so this second descriptor blocks OpenFiles
  // even within one process. The log must be locked before it is emptied, or the refused start
  // would already have wiped the other holder's text.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_FALSE(g_job.OpenFiles(path.string(), true));
  EXPECT_FALSE(g_job.m_motFile.isOpen());
  // The other program's file is left as it was.
  EXPECT_EQ(readFile(g_job.m_strLogPath), "an earlier log");
  ::close(other);
  // Closing the descriptor released the lock, and the failed attempt left nothing that hinders a
  // new one.
  EXPECT_TRUE(g_job.OpenFiles(path.string(), true));
}

TEST_F(EngineTest, SecondStartCountsAgainAndTruncatesTheLog) {
  const auto path = m_dir / "image.mot";
  writeFile(path, "a\nb\n");
  ASSERT_TRUE(g_job.OpenFiles(path.string(), true));
  g_job.m_logFile.write("first update's trace\n");
  // Files still open, as after a window dismissed early: opened anew.
  writeFile(path, "a\nb\nc\n");
  ASSERT_TRUE(g_job.OpenFiles(path.string(), true));
  // The total starts afresh with each open: 3, not the 5 that adding to the first count of 2 would
  // give.
  EXPECT_EQ(g_job.m_nLineTotal, 3);
  EXPECT_EQ(logBytes(), "****[LOG START]****\r\n");
}

}  // namespace
}  // namespace kvtest
