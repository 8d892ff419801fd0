// The batch's pieces that need no process: the port list, the logs' names,
// one device under two names, the status lines, the table and the JSON.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/batch/batch.h"
#include "cli/single/options.h"
#include "cli/single/run.h"

namespace kvcli {
namespace {

namespace fs = std::filesystem;

// Covers carriage returns, blanks around a name, an empty line, a line that is only a comment, and
// a last name with no line end. Only the three names are left, in the order they were written.
TEST(Batch, PortListTakesOneNameALine) {
  EXPECT_EQ(parsePortList("COM3\r\n  COM4 \n\n# spare\n/dev/ttyUSB2"),
            (std::vector<std::string>{"COM3", "COM4", "/dev/ttyUSB2"}));
  EXPECT_TRUE(parsePortList("# none\n\n").empty());
  // A UTF-8 byte order mark must not become part of the first name. The literal is split after
  // \xBF because a hex escape takes in every hex digit that follows, and the C of COM3 is one.
  EXPECT_EQ(parsePortList("\xEF\xBB\xBF"
                          "COM3\r\nCOM4\r\n"),
            (std::vector<std::string>{"COM3", "COM4"}));
}

// UTF-16 of "COM3 # bench 2\r\nCOM4\r\n" with its byte order mark, as Notepad saves it.
std::string utf16(std::string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : text) {
    // The braces build a string of exactly two bytes, zero byte included: "C" becomes 00 43 in
    // big-endian order and 43 00 in little-endian. Pairing a char with a zero byte is right for
    // ASCII only, so text passed here must stay ASCII.
    out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return out;
}

TEST(Batch, PortListInUtf16WithInlineComments) {
  for (const bool bigEndian : {false, true}) {
    EXPECT_EQ(parsePortList(utf16("COM3 # bench 2\r\nCOM4\r\n", bigEndian)),
              (std::vector<std::string>{"COM3", "COM4"}));
  }
  // A non-ASCII name and one beyond the first plane come through as UTF-8.
  EXPECT_EQ(parsePortList(std::string("\xFF\xFE\xE9\0\n\0\x3D\xD8\x00\xDE", 10)),
            (std::vector<std::string>{"\xC3\xA9", "\xF0\x9F\x98\x80"}));
  // A '#' opens a comment only at the start of a line or after a blank. The one inside /dev/a#b
  // therefore belongs to the name, while the next one, after a space, cuts off the rest of the
  // line.
  EXPECT_EQ(parsePortList("/dev/a#b # the one with a '#'\n\t# indented comment\n"),
            (std::vector<std::string>{"/dev/a#b"}));
}

TEST(Batch, PortListFaultsNameTheirLine) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"COM3\n# spare\nCOM4\nCOM3 # again\n", "line 4: COM3 again (first on line 1)"},
      {"COM3\n\xC2\xA0\n", "line 2: a name of blanks only"},
      {"COM3\n\xE3\x80\x80 # ideographic space\n", "line 2: a name of blanks only"},
      {std::string("C\0O\0M\0003\0\n\0", 10), "line 1: a zero byte; is it UTF-16 without"},
  };
  for (const auto& c : cases) {
    std::string error;
    // One fault voids the whole list: the good COM3 and COM4 ahead of the repeated name are not
    // returned either.
    EXPECT_TRUE(parsePortList(c.text, error).empty()) << c.error;
    // rfind with position 0 tests for a prefix, so a message may go on after the expected words,
    // as the one about the zero byte does.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// Slashes and blanks inside a name become '_', while leading dots and slashes are dropped, so
// ../../etc/passwd ends as etc_passwd and cannot lead out of the log folder. When nothing is left,
// as with ///, the word "port" stands in.
TEST(Batch, LogNamesAreSafeFileNames) {
  const struct {
    const char* port;
    const char* log;
  } cases[] = {
      {"COM3", "KVuploader_Log.COM3.txt"},
      {"/dev/ttyUSB2", "KVuploader_Log.dev_ttyUSB2.txt"},
      {"/dev/serial/by-id/usb-FTDI A1", "KVuploader_Log.dev_serial_by-id_usb-FTDI_A1.txt"},
      {"../../etc/passwd", "KVuploader_Log.etc_passwd.txt"},
      {"///", "KVuploader_Log.port.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(batchLogName(c.port), c.log) << c.port;
  }
}

// Gives each test a fresh folder of its own, so that links and lists made by one test are not
// found by another.
class BatchPlanTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "kv-batch-XXXXXX";
    // mkdtemp writes the real name over the X's in place, so it needs a writable buffer, and
    // pattern holds the folder's path only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  // remove_all deletes a symbolic link itself and does not follow it, so the link to /dev/null can
  // be cleaned up with the folder.
  void TearDown() override { fs::remove_all(m_dir); }
  std::string m_dir;
};

// Uses device files that exist on the system, because two spellings can only be matched by looking
// at what they lead to. A name repeated letter for letter gets a message of its own, distinct from
// the one for two names of one device.
TEST_F(BatchPlanTest, RefusesAPortTwiceAndADeviceUnderTwoNames) {
  fs::create_symlink("/dev/null", m_dir + "/link-to-null");
  const struct {
    std::vector<std::string> ports;
    const char* error;
  } cases[] = {
      {{"/dev/null", "/dev/zero"}, ""},
      {{"/dev/null", "/dev/null"}, "the port /dev/null is given twice"},
      {{"/dev/null", m_dir + "/link-to-null"}, " and /dev/null are the same device"},
      {{"/dev/null", "/dev/../dev/null"}, "/dev/../dev/null and /dev/null are the same device"},
  };
  for (const auto& c : cases) {
    const BatchPlan plan = planBatch(c.ports, "");
    if (*c.error == '\0') {
      EXPECT_EQ(plan.error, "");
      EXPECT_EQ(plan.ports.size(), c.ports.size());
    } else {
      // A search for a part of the text, since the link's path holds a folder name that differs
      // from run to run.
      EXPECT_NE(plan.error.find(c.error), std::string::npos) << plan.error;
      EXPECT_TRUE(plan.ports.empty());
    }
  }
}

TEST_F(BatchPlanTest, LogsGoUnderTheLogDirAndNeverShareAName) {
  const BatchPlan plan = planBatch({"/dev/null", m_dir + "/a b", m_dir + "/a_b"}, "logs");
  // Stops the test here on a refusal, because a refused plan has no ports and the indexing below
  // would run past the end. The two paths in m_dir do not exist, which a plan accepts.
  ASSERT_EQ(plan.error, "");
  EXPECT_EQ(plan.ports[0].logPath, "logs/KVuploader_Log.dev_null.txt");
  // With the blank turned into '_', both ports would get the same log name, and two processes
  // would write to one file.
  EXPECT_NE(plan.ports[1].logPath, plan.ports[2].logPath);
  // A later port whose own name is the number an earlier one was given, and
  // names that differ in case only, as a Windows folder would mix them up.
  const BatchPlan more = planBatch({"/x/a/b", "/x/a_b", "/x/a_b-2", "/x/A_B", "/x/a/b-2"}, "");
  ASSERT_EQ(more.error, "");
  // Case aside, the five ports come down to two plain names: x_a_b three times and x_a_b-2 twice.
  // A number added to tell two ports apart must therefore be checked against the names of all the
  // others, not just against the plain name it was added to.
  std::set<std::string> names;
  for (const BatchPort& port : more.ports) {
    std::string folded = port.logPath;
    std::transform(folded.begin(), folded.end(), folded.begin(), ::tolower);
    EXPECT_TRUE(names.insert(folded).second) << port.name << " -> " << port.logPath;
  }
}

// Refused before any process starts (none could: this is not the program).
TEST_F(BatchPlanTest, APortListThatCannotBeUsedIsNamedAsWhatItIs) {
  // The unnamed stream is closed at the end of this statement, so the list is complete on disk
  // before runMain reads it.
  std::ofstream(m_dir + "/twice.txt") << "COM3\nCOM3\n";
  const struct {
    std::string list;
    std::string says;
  } cases[] = {
      {m_dir, "the port list " + m_dir + " is a folder"},
      {m_dir + "/none.txt", "the port list " + m_dir + "/none.txt does not exist"},
      {m_dir + "/twice.txt",
       "the port list " + m_dir + "/twice.txt, line 2: COM3 again (first on line 1)"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    Console console{out, err};
    const std::vector<std::string_view> args = {"--ports-from", c.list, "a.mot"};
    EXPECT_EQ(runMain(args, console), 1);
    // The whole error text is compared, so nothing else may be printed there. The image a.mot is
    // not created by the test, yet the message is about the list alone.
    EXPECT_EQ(err.str(), "kvuploader-cli: " + c.says + "\n");
  }
}

TEST(Batch, WindowsPortNamesOfOneDeviceMeet) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"COM3", "com3", true},          {"COM3", "\\\\.\\COM3", true},
      {"com3", "\\\\.\\Com3", true},   {"COM3", "//./COM3", true},
      {"COM12", "\\\\?\\COM12", true}, {"C:\\ports\\a", "c:/PORTS/A", true},
      {"COM3", "COM4", false},         {"COM1", "COM10", false},
      {"COM3", "C:\\COM3", false},     {"\\\\.\\COM3", "\\\\.\\COM33", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowsPortIdentity(c.a) == windowsPortIdentity(c.b), c.same)
        << c.a << " / " << c.b << ": " << windowsPortIdentity(c.a) << ", "
        << windowsPortIdentity(c.b);
  }
}

TEST(Batch, StatusLinesGoThereAndBack) {
  for (const PortState state : {PortState::Handshake, PortState::Sending, PortState::Erasing,
                                PortState::Verdict, PortState::Done, PortState::Failed}) {
    const PortStatus status{state, 12, 402};
    std::string line = statusLine(status);
    ASSERT_EQ(line.back(), '\n');
    // The line is written with its line end but parsed without it, as a reader that splits its
    // input into lines would hand it over.
    line.pop_back();
    EXPECT_EQ(parseStatusLine(line), status) << line;
  }
  // A status line needs a known state and exactly two counts that are not negative. The last text
  // is a JSON object, which a reader of mixed output must not take for a status.
  for (const char* other : {"status", "status sending 1", "status sending 1 2 3",
                            "status resting 1 2", "status sending -1 2", "{\"outcome\":1}"}) {
    EXPECT_FALSE(parseStatusLine(other)) << other;
  }
}

// Sends a report through toJson and parseReport three times, filling in more fields each time.
// Quotes, a tab, Japanese text and the lone byte E9, which is not valid UTF-8, must all survive.
TEST(Batch, ReportComesBackFromItsJson) {
  UpdateReport report;
  report.outcome = "transfer-failed";
  report.result = 4;
  report.exitStatus = 14;
  report.message = "MOTデータ送信エラー [ERROR]受信";
  report.detail = "COM2: \"ERROR\"\tat line 50 of caf\xe9.mot";
  report.port = "COM2";
  report.linesSent = 50;
  report.linesTotal = 402;
  report.seconds = 3.5;
  report.log = "/w/KVuploader_Log.COM2.txt";
  report.warnings = {"the adapter on /dev/ttyUSB0 holds received bytes for 16 ms",
                     "the update record could not be written: \"x\": Permission denied"};
  const auto back = parseReport(toJson(report));
  ASSERT_TRUE(back);
  // Comparing the two JSON texts checks all the fields that are written at once. Where bytes could
  // be changed the same way on both trips, the fields themselves are compared as well, as below.
  EXPECT_EQ(toJson(*back), toJson(report));
  // Names that are not UTF-8 come back byte for byte, a "\udc" in a name as text.
  report.image = "\\udce9 \xff\x80.mot";
  report.warnings = {"writing the log caf\xe9 failed", "\xe9t\xe9"};
  const auto again = parseReport(toJson(report));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->image, report.image);
  EXPECT_EQ(again->warnings, report.warnings);
  EXPECT_EQ(toJson(*again), toJson(report));
  // The facts a parent reads instead of the detail's words.
  report.cause = UpdateCause::DeviceError;
  report.failingLine = 50;
  report.reason = "\"ERROR\"\tat line 50 of caf\xe9.mot";
  const auto facts = parseReport(toJson(report));
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->cause, UpdateCause::DeviceError);
  EXPECT_EQ(facts->failingLine, 50);
  EXPECT_EQ(facts->reason, report.reason);
  EXPECT_NE(toJson(report).find(",\"cause\":\"device-error\",\"failingLine\":50,"),
            std::string::npos);
  EXPECT_EQ(toJson(*facts), toJson(report));
  // A record that took no line, as a fact the station holds its boards on.
  EXPECT_EQ(toJson(report).find("recordError"), std::string::npos);
  // Until this is set the key is left out of the object entirely, so a reader can take its mere
  // presence as the fact.
  report.recordError = "the update record could not be written: \"x\": Is a directory";
  const auto unrecorded = parseReport(toJson(report));
  ASSERT_TRUE(unrecorded);
  EXPECT_EQ(unrecorded->recordError, report.recordError);
  // The counterpart of the status line test: a status line is no report, and neither is an object
  // cut off before its closing brace.
  EXPECT_FALSE(parseReport("status sending 1 2"));
  EXPECT_FALSE(parseReport("{\"outcome\":\"x\""));
}

PortRun endedRun(const char* port, int status, std::optional<std::string> log) {
  PortRun run;
  run.port = {port, std::string("KVuploader_Log.") + port + ".txt"};
  run.exitStatus = status;
  run.seconds = 65;
  UpdateReport report;
  report.outcome = status == 0 ? "updated" : "transfer-failed";
  report.exitStatus = status;
  report.message = status == 0 ? "done" : "failed";
  report.detail = status == 0 ? "" : "why";
  report.linesSent = status == 0 ? 402 : 50;
  report.linesTotal = 402;
  report.log = std::move(log);
  run.report = report;
  // Must come after the last change to report, or the raw text and the parsed report would
  // disagree.
  run.rawReport = toJson(report);
  return run;
}

TEST(Batch, SummaryNamesTheFirstFailingPortAndItsStatus) {
  const std::vector<PortRun> runs = {endedRun("COM1", 0, std::nullopt),
                                     endedRun("COM2", 14, "/w/KVuploader_Log.COM2.txt"),
                                     endedRun("COM3", 16, "/w/KVuploader_Log.COM3.txt")};
  // The first failure in port order decides, not the highest status: 14 from COM2 wins over 16
  // from COM3.
  EXPECT_EQ(batchExitStatus(runs), 14);
  EXPECT_EQ(formatSummary(runs),
            "port  exit  lines        time     log                      outcome\n"
            "COM1     0  402/402      01:05    removed                  done\n"
            "COM2    14  50/402       01:05    KVuploader_Log.COM2.txt  failed - why\n"
            "COM3    16  50/402       01:05    KVuploader_Log.COM3.txt  failed - why\n"
            "2 of 3 ports not updated; exit status 14 from COM2, the first of them\n");
  const std::string json = batchJson(runs);
  EXPECT_EQ(json.rfind("{\"outcome\":\"failed\",\"exitStatus\":14,\"firstFailingPort\":\"COM2\","
                       "\"ports\":[{\"outcome\":\"updated\"",
                       0),
            0u)
      << json;
  // The whole batch is one line of JSON, so a reader can take it line by line.
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1) << json;
  EXPECT_EQ(batchExitStatus({endedRun("COM1", 0, std::nullopt)}), 0);
}

TEST(Batch, AProcessThatDiedWithoutItsObjectStillHasOne) {
  PortRun run;
  run.port = {"COM5", "KVuploader_Log.COM5.txt"};
  run.exitStatus = 137;
  // With no report set, the counts in the object can only come from the last status seen, here 7
  // of 402 lines, and the exit status from the run itself.
  run.status = {PortState::Failed, 7, 402};
  const std::string json = batchJson({run});
  EXPECT_NE(json.find("\"outcome\":\"process-failed\",\"result\":null,\"exitStatus\":137"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"linesSent\":7,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"cause\":\"process-failed\","), std::string::npos) << json;
  EXPECT_NE(formatSummary({run}).find("ended without a result (exit status 137)"),
            std::string::npos);
}

TEST(Batch, PortLinesKeepTheirColumnsAndFitTheTerminal) {
  PortRun run;
  run.port = {"COM3", ""};
  run.status = {PortState::Verdict, 402, 402};
  run.seconds = 5;
  const std::string line = formatPortLine(run, 12, 120, 16000);
  // The name is padded to the 12 columns asked for and followed by two blanks, so the state starts
  // at column 14 whatever the length of the port's name.
  EXPECT_EQ(line.rfind("COM3          waiting for the verdict  100% [", 0), 0u) << line;
  // Goes down to widths smaller than the name column itself: a line longer than the terminal would
  // wrap and upset a display redrawn in place.
  for (int width = 10; width < 120; ++width) {
    EXPECT_LE(formatPortLine(run, 12, width, 16000).size(), static_cast<size_t>(width));
  }
  EXPECT_EQ(formatStateChange(run), "COM3: waiting for the verdict (402/402 lines)");
  // Greeting the device: no lines counted yet, so no percent.
  run.status = {PortState::Handshake, 0, 0};
  // The 15 characters of name and state plus 37 blanks put the time at column 52, the same place
  // it has in the failed line below, so the times of all ports line up.
  EXPECT_EQ(formatPortLine(run, 4, 80, 16000),
            "COM3  handshake" + std::string(37, ' ') + "00:05 elapsed");
  // Ended: no pace or time left to show.
  run.status = {PortState::Failed, 30, 402};
  run.exitStatus = 14;
  run.seconds = 3;
  EXPECT_EQ(formatPortLine(run, 4, 80, 16000),
            "COM3  failed                                30/402  00:03");
  // The time would begin at column 52 and no longer fits in 51, so it is dropped as a whole, with
  // the blanks before it, instead of being cut in the middle.
  EXPECT_EQ(formatPortLine(run, 4, 51, 16000),
            "COM3  failed                                30/402");
}

// Two ports, a list of ports or a log folder each make a batch, the last even with a single port.
// One --port alone stays a single run.
TEST(Batch, OptionsThatMakeABatch) {
  const auto parse = [](std::vector<std::string_view> args) { return parseOptions(args); };
  const auto two = parse({"--port", "COM3", "--port=COM4", "a.mot"});
  ASSERT_TRUE(two.options) << two.error;
  EXPECT_TRUE(two.options->batch);
  EXPECT_EQ(two.options->ports, (std::vector<std::string>{"COM3", "COM4"}));
  const auto one = parse({"--port", "COM3", "a.mot"});
  ASSERT_TRUE(one.options);
  EXPECT_FALSE(one.options->batch);
  EXPECT_TRUE(parse({"--ports-from", "p.txt", "a.mot"}).options->batch);
  EXPECT_TRUE(parse({"--port", "COM3", "--log-dir", "logs", "a.mot"}).options->batch);
  // Pairs that contradict each other or lack their partner. A single --log file cannot serve two
  // ports, so that message points to --log-dir instead.
  const struct {
    std::vector<std::string_view> args;
    const char* error;
  } refused[] = {
      {{"--port", "COM3", "--ports-from", "p.txt", "a.mot"}, "cannot be combined"},
      {{"--port", "COM3", "--port", "COM4", "--log", "x.txt", "a.mot"}, "--log-dir names"},
      {{"--status-lines", "--port", "COM3", "a.mot"}, "goes with --json"},
  };
  for (const auto& c : refused) {
    const auto parsed = parse(c.args);
    EXPECT_FALSE(parsed.options);
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

}  // namespace
}  // namespace kvcli
