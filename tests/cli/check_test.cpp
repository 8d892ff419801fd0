/*
 * Tests the checking of an S-record image at two levels. The Check tests build a small valid image
 * as a list of lines, change it and feed it line by line to an ImageCheck, whose callback collects
 * the findings; end() has to come last. The CheckCommand tests write such lines to a temporary
 * file and go through runCheck or runMain, comparing exit status and printed text. Warnings alone
 * leave the status at 0; an image that cannot be read gives 2, a port that cannot be opened 3, and
 * faults 20.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "cli/single/run.h"
#include "image/image_check.h"
#include "image/srecord.h"

namespace kvcli {
namespace {

using namespace kv::image;

using Lines = std::vector<std::string>;

// The data bytes follow from the address, cut to eight bits: s3(0x1004) holds 04 0B 12 19. With
// four data bytes the line has 22 characters: S3, two digits of count, eight of address, eight of
// data and two of checksum. The cases below rely on these positions.
std::string s3(uint32_t address, size_t bytes = 4) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    data[i] = static_cast<uint8_t>(address + i * 7);
  }
  return kv::srec::formatSRecord(3, address, data);
}

// A record without data, for the types whose address field says it all: the number of data records
// in S5 and S6, the start address in S7 and S9.
std::string record(int type, uint32_t address) {
  return kv::srec::formatSRecord(type, address, {});
}

// Header, three S3 records, the count and the end: what srec_cat writes.
Lines goodImage() {
  // Index n of the list is line n + 1 of the image. The 3 in the S5 must stay equal to the number
  // of S3 lines, or the tests that expect no findings would get a count fault.
  const uint8_t header[] = {'h', 'i'};
  return {kv::srec::formatSRecord(0, 0, header),
          s3(0x1000),
          s3(0x1004),
          s3(0x1008),
          record(5, 3),
          record(7, 0x1000)};
}

// Takes the image by value, like the two helpers below, so the caller's good image stays as it was
// for the next case.
Lines with(Lines lines, size_t index, std::string line) {
  lines.at(index) = std::move(line);
  return lines;
}

Lines without(Lines lines, size_t index) {
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
  return lines;
}

Lines inserted(Lines lines, size_t index, std::string line) {
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
  return lines;
}

// Puts 0 in place of the character, or 1 where a 0 stood, so the result always differs and is
// still a hex digit. The line stays well formed and only its checksum no longer fits.
std::string flipped(std::string line, size_t position) {
  line.at(position) = line.at(position) == '0' ? '1' : '0';
  return line;
}

std::vector<Finding> check(const Lines& lines) {
  std::vector<Finding> findings;
  ImageCheck check([&](const Finding& finding) { findings.push_back(finding); });
  for (const std::string& line : lines) {
    check.line(line);
  }
  // A missing end record or an empty image shows only once the input is over, so without this call
  // those findings would be lost.
  check.end();
  return findings;
}

// A null text means the image must give no findings; line and severity are then not looked at.
struct Case {
  const char* name;
  Lines lines;
  int64_t line;  // of the one finding expected
  Severity severity;
  const char* text;
};

TEST(Check, GoodImageHasNoFindings) {
  EXPECT_TRUE(check(goodImage()).empty());
}

// One fault must not bring others with it: after a spoiled data record the S5 count of 3 must
// still be accepted, and the lines after an early end record give one finding, not one each.
TEST(Check, EachBrokenImageGetsOneFindingOnItsLine) {
  const Lines good = goodImage();
  const std::string last = good[3];
  // An S3 line has 14 characters besides its data, so 128 bytes give 14 + 256 = 270 and a warning,
  // while 120 give 254 and none. Index 12 is character 13, the first data digit; a CR behind a
  // whole four-byte record is character 23. The count byte case appends two bytes that the
  // record's count does not cover.
  const Case cases[] = {
      {"checksum", with(good, 2, flipped(good[2], good[2].size() - 1)), 3, Severity::Fault,
       "checksum"},
      {"data digit changed", with(good, 1, flipped(good[1], 13)), 2, Severity::Fault, "checksum"},
      {"not hex", with(good, 1, good[1].substr(0, 12) + "G" + good[1].substr(13)), 2,
       Severity::Fault, "bad hex"},
      {"count byte", with(good, 1, kv::srec::formatSRecord(3, 0x1000, {}) + "0000"), 2,
       Severity::Fault, "count mismatch"},
      {"odd digits", with(good, 3, last.substr(0, last.size() - 1)), 4, Severity::Fault,
       "bad length"},
      {"no S", with(good, 2, "X" + good[2].substr(1)), 3, Severity::Fault, "bad start"},
      {"S4", with(good, 2, "S4" + good[2].substr(2)), 3, Severity::Fault, "bad type"},
      {"empty line", inserted(good, 2, ""), 3, Severity::Fault, "empty line"},
      {"no end", without(good, 5), 5, Severity::Fault, "no termination record"},
      {"end in the middle", inserted(good, 2, record(7, 0)), 4, Severity::Fault,
       "after the termination record of line 3"},
      {"count wrong", with(good, 4, record(5, 4)), 5, Severity::Fault,
       "says 4 data records, 3 come before it"},
      {"S6 count", with(good, 4, record(6, 3)), 0, Severity::Fault, nullptr},
      {"long line", with(good, 2, s3(0x1004, 128)), 3, Severity::Warning, "270 characters"},
      {"254 is not long", with(good, 2, s3(0x1004, 120)), 0, Severity::Fault, nullptr},
      {"header late", inserted(good, 3, good[0]), 4, Severity::Warning, "header record (S0)"},
      {"no header", without(good, 0), 0, Severity::Fault, nullptr},
      {"mixed sizes", with(good, 2, kv::srec::formatSRecord(1, 0x1004, std::vector<uint8_t>(4))), 3,
       Severity::Warning, "S1 data record among S3 records"},
      {"wrong end", with(good, 5, record(9, 0x1000)), 6, Severity::Warning,
       "S9 ends S3 data records; S7 belongs to them"},
      {"empty image", {}, 0, Severity::Fault, "the image is empty"},
      // The character objected to, by a name a user can find in an editor.
      {"CR-only line end", with(good, 1, good[1] + "\r" + good[2]), 2, Severity::Fault,
       "character 23 is CR: a line end of CR alone"},
      {"space", with(good, 1, good[1].substr(0, 12) + " " + good[1].substr(13)), 2, Severity::Fault,
       "character 13 is a space, not a hex digit"},
      {"NUL", with(good, 1, good[1].substr(0, 12) + std::string(1, '\0') + good[1].substr(13)), 2,
       Severity::Fault, "character 13 is NUL, not a hex digit"},
      {"byte in hex", with(good, 1, good[1].substr(0, 12) + "\xC3" + good[1].substr(13)), 2,
       Severity::Fault, "character 13 is 0xC3, not a hex digit"},
      {"BOM", with(good, 0, "\xEF\xBB\xBF" + good[0]), 1, Severity::Fault,
       "the line begins with a byte-order mark (BOM), not 'S'"},
      {"type", with(good, 2, "S" + std::string(1, '\t') + good[2].substr(2)), 3, Severity::Fault,
       "unknown record type TAB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Finding> findings = check(c.lines);
    if (!c.text) {
      EXPECT_TRUE(findings.empty()) << findings.front().text;
      continue;
    }
    // The message is built only when the size is wrong, so findings[1] exists whenever the list is
    // not empty. It has to be ASSERT, as the lines below read findings[0].
    ASSERT_EQ(findings.size(), 1u) << (findings.empty() ? "" : findings[1].text);
    EXPECT_EQ(findings[0].line, c.line);
    EXPECT_EQ(findings[0].severity, c.severity);
    EXPECT_NE(findings[0].text.find(c.text), std::string::npos) << findings[0].text;
  }
}

TEST(Check, ALineLongerThanAnyRecordIsBothLongAndBroken) {
  Lines lines = goodImage();
  lines[2] = "S3" + std::string(600, 'A');
  const std::vector<Finding> findings = check(lines);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].severity, Severity::Warning);
  EXPECT_EQ(findings[1].severity, Severity::Fault);
  EXPECT_NE(findings[1].text.find("too long"), std::string::npos) << findings[1].text;
}

TEST(Check, SummaryCountsRecordsBytesAndFindings) {
  ImageCheck check([](const Finding&) {});
  // The middle record grows from 4 to 128 bytes, hence 4 + 128 + 4 = 136 bytes of data, and one
  // warning for its 270 characters.
  for (const std::string& line : with(goodImage(), 2, s3(0x1004, 128))) {
    check.line(line);
  }
  check.end();
  EXPECT_EQ(formatSummary("a.mot", check.summary()),
            "a.mot: 6 lines, 3 data records (136 bytes of data); no faults, 1 warning");
  EXPECT_EQ(formatFinding("a.mot", {12, Severity::Fault, "checksum: x"}),
            "a.mot:12: fault: checksum: x");
}

// Gives each test a file named after it, so that tests run side by side do not share one. Both
// streams last for the whole test and gather the output of repeated runs unless the test clears
// them.
class CheckCommand : public testing::Test {
 protected:
  void SetUp() override {
    m_path = testing::TempDir() + "kvcli-check-" +
             testing::UnitTest::GetInstance()->current_test_info()->name() + ".mot";
  }
  void TearDown() override { std::remove(m_path.c_str()); }

  // Binary mode keeps the line ends exactly as given on every platform. The file is closed on
  // return, so a run started afterwards reads all of it.
  void write(const Lines& lines, const char* lineEnd) {
    std::ofstream file(m_path, std::ios::binary);
    for (const std::string& line : lines) {
      file << line << lineEnd;
    }
  }
  int run(const std::string& path) {
    Console console{m_out, m_err};
    Options options;
    options.mode = Mode::Check;
    options.image = path;
    return runCheck(options, console);
  }

  std::string m_path;
  std::ostringstream m_out;
  std::ostringstream m_err;
};

TEST_F(CheckCommand, CleanImageWithCrLfExitsZero) {
  write(goodImage(), "\r\n");
  EXPECT_EQ(run(m_path), 0);
  EXPECT_EQ(m_out.str(),
            m_path + ": 6 lines, 3 data records (12 bytes of data); no faults, " + "no warnings\n");
}

TEST_F(CheckCommand, FaultsArePrintedWithTheirLinesAndExit20) {
  Lines lines = goodImage();
  lines[1] = flipped(lines[1], lines[1].size() - 1);
  lines.pop_back();
  write(lines, "\n");
  EXPECT_EQ(run(m_path), 20);
  const std::string out = m_out.str();
  EXPECT_NE(out.find(m_path + ":2: fault: checksum"), std::string::npos) << out;
  EXPECT_NE(out.find(m_path + ":5: fault: no termination record"), std::string::npos) << out;
  EXPECT_NE(out.find("2 faults, no warnings"), std::string::npos) << out;
}

TEST_F(CheckCommand, WarningsAloneExitZero) {
  write(with(goodImage(), 1, s3(0x1000, 200)), "\n");
  EXPECT_EQ(run(m_path), 0);
  EXPECT_NE(m_out.str().find(":2: warning: 414 characters"), std::string::npos) << m_out.str();
}

TEST_F(CheckCommand, StopsAfterABoundedNumberOfFindings) {
  write(Lines(500, "not a record"), "\n");
  EXPECT_EQ(run(m_path), 20);
  const std::string out = m_out.str();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kFindingLimit + 1) << out;
  EXPECT_NE(out.find("; checking stopped at line 100"), std::string::npos) << out;
}

TEST_F(CheckCommand, LineOverTheReaderLimitIsAFaultAndEndsTheCheck) {
  write({goodImage()[0], std::string(5000, '0'), goodImage()[1]}, "\n");
  EXPECT_EQ(run(m_path), 20);
  EXPECT_NE(m_out.str().find(":2: fault: longer than 4096 characters (an S-record has at most "
                             "514); the rest of the file is not checked"),
            std::string::npos)
      << m_out.str();
}

// Before an update: the port is a path that cannot be opened, so an image
// that passes the check ends with exit 3, one that is refused with 20.
TEST_F(CheckCommand, UpdateChecksTheImageBeforeThePortUnlessForced) {
  Lines lines = goodImage();
  lines[2] = flipped(lines[2], lines[2].size() - 1);
  write(lines, "\n");
  const std::string noPort = testing::TempDir() + "no-such-port";
  const std::string log = m_path + ".log";
  const struct {
    std::vector<std::string_view> extra;
    int status;
    const char* says;
  } cases[] = {
      {{}, 20, ":3: fault: checksum"},
      {{"--json"}, 20, "\"outcome\":\"image-faults\",\"result\":null,\"exitStatus\":20"},
      {{"--force"}, 3, "cannot open the port"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    m_out.str("");
    m_err.str("");
    // No record: the user's own is no place for a test's updates.
    std::vector<std::string_view> args = {"--port",  noPort,        "--log", log,
                                          "--quiet", "--no-record", m_path};
    // The extra options go in front, ahead of the image path that closes the list. The views point
    // into noPort, log and m_path, which outlive the call.
    args.insert(args.begin(), c.extra.begin(), c.extra.end());
    Console console{m_out, m_err};
    EXPECT_EQ(runMain(args, console), c.status);
    EXPECT_NE((m_out.str() + m_err.str()).find(c.says), std::string::npos)
        << m_out.str() << m_err.str();
    // Refused before the log was created.
    EXPECT_EQ(std::ifstream(log).good(), c.status == 3);
    std::remove(log.c_str());
  }
}

// Reading a FIFO would wait for a writer for ever: refused as the update refuses it.
TEST_F(CheckCommand, AnythingButARegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = m_path + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* says;
  } cases[] = {{fifo, "a FIFO, not a regular file"},
               {"/dev/null", "a device, not a regular file"},
               {testing::TempDir(), "Is a directory"}};
  for (const Case& c : cases) {
    m_err.str("");
    EXPECT_EQ(run(c.path), 2) << c.path;
    EXPECT_NE(m_err.str().find(c.says), std::string::npos) << m_err.str();
  }
  // m_out is not cleared in the loop, so this covers all three paths.
  EXPECT_EQ(m_out.str(), "");
  std::remove(fifo.c_str());
}

TEST_F(CheckCommand, MissingImageExits2) {
  EXPECT_EQ(run(m_path + ".missing"), 2);
  EXPECT_NE(m_err.str().find("No such file"), std::string::npos) << m_err.str();
  EXPECT_EQ(m_out.str(), "");
}

}  // namespace
}  // namespace kvcli
