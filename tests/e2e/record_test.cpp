// The record of updates: a line for every update, whatever its end, read back
// whole, and whole lines when several updaters add to one file at once.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testkit/child_process.h"
#include "testkit/test_files.h"
#include "tests/e2e/e2e_fixture.h"

namespace kve2e {
namespace {

using kvtest::ChildProcess;
using kvtest::readFile;
using nlohmann::json;

// Checks the JSON lines that the updater appends with --record, and what --history makes of them.
// The tests run the real program, mostly against ports with no device, since a failed start leaves
// a line too and needs no transfer. Some then read the record directly through recordLines, which
// throws on a broken line; others damage the file on purpose and check that --history names the
// bad line and still shows the others. The last tests give the program inputs it must refuse, such
// as a device or a FIFO.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Walks the text from newline to newline. The length end - at leaves the newline out of what is
// parsed, and an empty record gives an empty vector.
std::vector<json> recordLines(const std::string& path) {
  std::vector<json> lines;
  const std::string text = readFile(path);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    EXPECT_NE(end, std::string::npos) << "the record ends inside a line";
    lines.push_back(json::parse(text.substr(at, end - at)));  // throws on a broken line
    at = end + 1;
  }
  return lines;
}

// What sha256sum says of `file`.
std::string sha256sum(const std::string& file) {
  std::FILE* pipe = ::popen(("sha256sum '" + file + "'").c_str(), "r");
  char digest[65] = {};
  // sha256sum prints 64 hex digits and then the file name; only the digits are read. If the
  // command cannot be started n stays 0, and the empty result matches no digest.
  const size_t n = pipe ? std::fread(digest, 1, 64, pipe) : 0;
  if (pipe) {
    ::pclose(pipe);
  }
  return std::string(digest, n);
}

TEST_F(E2eTest, EveryEndOfAnUpdateLeavesItsLine) {
  const std::string image = makeImage(40);
  const std::string record = path("station/updates.jsonl");
  startDevice({"--exit-after-reset"});
  EXPECT_EQ(runCli({"--quiet", "--port", "COM1", "--record", record, image}).status, 0);
  startDevice({"--error-at", "7"}, "COM2");
  // The status is 10 plus the protocol result: result 4, checked below, gives 14.
  EXPECT_EQ(runCli({"--quiet", "--port", "COM2", "--record", record, image}).status, 14);
  const std::string broken = path("broken.mot");
  writeFile(broken, "S0030000FC\nS1130000000102030405060708090A0B0C0D0E0F00\nS9030000FC\n");
  EXPECT_EQ(runCli({"--quiet", "--port", "COM1", "--record", record, broken}).status, 20);
  // No device was started on COM9, so the run ends when the port is opened.
  EXPECT_EQ(runCli({"--quiet", "--port", "COM9", "--record", record, image}).status, 3);

  const std::vector<json> lines = recordLines(record);
  // The runs came one after the other, so line i belongs to run i and the two lists below are in
  // that order.
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::string> names = {"updated", "transfer-failed", "image-refused",
                                          "port-open-failed"};
  const std::vector<std::string> causes = {"none", "device-error", "image-refused",
                                           "port-not-found"};
  for (size_t i = 0; i < lines.size(); ++i) {
    const json& line = lines[i];
    EXPECT_EQ(line["resultName"], names[i]) << line;
    EXPECT_EQ(line["cause"], causes[i]) << line;
    EXPECT_EQ(line["program"], "kvuploader-cli");
    // Only the third run used the broken image. Its digest is recorded although the image was
    // refused.
    EXPECT_EQ(line["sha256"], sha256sum(i == 2 ? broken : image)) << line;
    // The times have a fixed width with the largest unit first, so comparing them as text compares
    // them as times.
    EXPECT_LE(line["start"].get<std::string>(), line["end"].get<std::string>());
    for (const char* field : {"host", "user", "version", "port", "image", "imageSize", "header",
                              "lineCount", "linesSent", "resends", "linesUnacknowledged",
                              "eraseReplies", "seconds", "stoppedByUser", "log"}) {
      EXPECT_TRUE(line.contains(field)) << field << " missing in " << line;
    }
  }
  EXPECT_EQ(lines[0]["result"], 1);
  EXPECT_EQ(lines[0]["header"], "e2e");
  EXPECT_EQ(lines[0]["firstAddress"], "0x00010000");
  // 0x00010000 to 0x000104FF is 0x500 = 1280 bytes, which is 32 for each of the 40 data lines.
  EXPECT_EQ(lines[0]["lastAddress"], "0x000104FF");
  // Two more than the 40 data lines, for the header and the end line of the file.
  EXPECT_EQ(lines[0]["lineCount"], 42);
  EXPECT_EQ(lines[0]["linesSent"], 42);
  EXPECT_TRUE(lines[0]["log"].is_null());  // removed after the success
  EXPECT_EQ(lines[1]["result"], 4);
  EXPECT_EQ(lines[1]["failingLine"], 7);
  EXPECT_EQ(lines[1]["log"], logPath());
  // Null and not a number: the image was refused before any transfer could give a result.
  EXPECT_TRUE(lines[2]["result"].is_null());
  EXPECT_EQ(lines[2]["failingLine"], 2);  // the first fault the check found
  EXPECT_EQ(lines[3]["port"], "COM9");
  EXPECT_TRUE(lines[3]["device"].is_string());
}

TEST_F(E2eTest, RecordThatCannotBeWrittenIsAWarningNotAFailure) {
  const std::string image = makeImage(4);
  startDevice({"--exit-after-reset"});
  // A plain file stands where the record needs a directory, so creating the record fails whatever
  // rights the user has.
  writeFile(path("blocker"), "");
  const CliRun run =
      runCli({"--quiet", "--json", "--port", "COM1", "--record", path("blocker/x.jsonl"), image});
  // The board was updated, and a record that fails must not turn that into a failed run.
  EXPECT_EQ(run.status, 0);
  // Parsing the whole output also shows that the warning is inside the report and not printed
  // beside it.
  const json report = json::parse(run.out);
  EXPECT_EQ(report["outcome"], "updated");
  ASSERT_EQ(report["warnings"].size(), 1u) << run.out;
  EXPECT_NE(report["warnings"][0].get<std::string>().find("the update record could not be written"),
            std::string::npos);
}

TEST_F(E2eTest, EightUpdatersAddingAtOnceLeaveEightWholeLines) {
  const std::string image = makeImage(4);
  const std::string record = path("updates.jsonl");
  std::vector<std::unique_ptr<ChildProcess>> updaters;
  // The ports are COM21 to COM28. Each updater has its own log and its own output files, so the
  // record is the one output they share.
  for (int i = 1; i <= 8; ++i) {
    // No device behind the names: each ends at once, all at about one time.
    updaters.push_back(std::make_unique<ChildProcess>());
    ASSERT_TRUE(updaters.back()->start(
        cliSetup({"--quiet", "--port", "COM" + std::to_string(20 + i), "--log",
                  "log" + std::to_string(i) + ".txt", "--record", record, image},
                 "many" + std::to_string(i))));
  }
  // All have to end before the record is read, or lines could still be missing.
  for (auto& updater : updaters) {
    EXPECT_EQ(updater->wait(std::chrono::seconds(30)), 3);
  }
  const std::vector<json> lines = recordLines(record);
  ASSERT_EQ(lines.size(), 8u);
  std::vector<std::string> ports;
  for (const json& line : lines) {
    ports.push_back(line["port"]);
  }
  // The lines come in any order. Sorting puts equal ports side by side, which std::unique needs to
  // find them; it returns end() only if there are none, so eight lines mean eight different ports.
  std::sort(ports.begin(), ports.end());
  EXPECT_EQ(ports.front(), "COM21");
  EXPECT_EQ(std::unique(ports.begin(), ports.end()), ports.end());
}

TEST_F(E2eTest, HistorySkipsACutLastLineAndReadsTheRest) {
  const std::string image = makeImage(4);
  const std::string record = path("updates.jsonl");
  runCli({"--quiet", "--port", "COM5", "--record", record, image});
  runCli({"--quiet", "--port", "COM6", "--record", record, image});
  const std::string whole = readFile(record);
  // The record has two whole lines, so the 40 bytes added without a newline are its third.
  writeFile(record, whole + whole.substr(0, 40));  // a power loss mid-line

  const CliRun table = runCli({"--history", "--record", record});
  EXPECT_EQ(table.status, 0);
  EXPECT_NE(table.err.find("line 3 of the record is damaged and was skipped"), std::string::npos)
      << table.err;
  EXPECT_NE(table.out.find("COM5"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("COM6"), std::string::npos) << table.out;

  // The damaged line is reported on stderr, so stdout stays a JSON array that can be parsed.
  const CliRun filtered = runCli({"--history", "--record", record, "--port", "COM6", "--json"});
  const json kept = json::parse(filtered.out);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["port"], "COM6");
  // Both updates failed at the port, so the filter on the result leaves nothing, though the date
  // lets both through.
  const CliRun none =
      runCli({"--history", "--record", record, "--result", "updated", "--since", "2000-01-01"});
  EXPECT_EQ(none.out.find("COM"), std::string::npos) << none.out;
  const CliRun csv = runCli({"--history", "--record", record, "--csv"});
  // The 22 characters are exactly the first four column names with their commas.
  EXPECT_EQ(csv.out.substr(0, 22), "start,host,port,device");
}

// A line cut by a full disk or a power loss, then another update: the cut
// line stays one damaged line, and the new one is whole and shown.
TEST_F(E2eTest, AnUpdateAfterACutLineAddsAWholeLine) {
  const std::string image = makeImage(4);
  const std::string record = path("updates.jsonl");
  runCli({"--quiet", "--port", "COM5", "--record", record, image});
  const std::string whole = readFile(record);
  writeFile(record, whole + whole.substr(0, 232));
  runCli({"--quiet", "--port", "COM6", "--record", record, image});

  const std::string text = readFile(record);
  // The 233 bytes are the 232 of the cut line and one newline, which the next updater has to add
  // before its own line. Without it the new line would run on from the cut one and both would be
  // lost.
  EXPECT_EQ(text.substr(0, whole.size() + 233), whole + whole.substr(0, 232) + "\n");
  const CliRun table = runCli({"--history", "--record", record});
  EXPECT_NE(table.err.find("line 2 of the record is damaged"), std::string::npos) << table.err;
  EXPECT_NE(table.out.find("COM5"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("COM6"), std::string::npos) << table.out;
}

// Names hold any byte: the table shows control characters as escapes, the
// JSON and CSV forms give them back exactly.
TEST_F(E2eTest, HistoryTableEscapesControlCharactersOthersStayExact) {
  const std::string image = makeImage(4);
  const std::string record = path("updates.jsonl");
  // ESC [2J clears a terminal and 0x07 rings its bell, so a table that printed the name raw would
  // act on the reader's screen. The hex escape \x1b ends at "[", which is no hex digit.
  const std::string port = "COM7\x1b[2J\x07";
  runCli({"--quiet", "--port", port, "--record", record, image});

  const CliRun table = runCli({"--history", "--record", record});
  EXPECT_NE(table.out.find("COM7\\x1B[2J\\x07"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find('\x1b'), std::string::npos);
  // The JSON text escapes the bytes as well, but parsing restores them, so the name is compared
  // after the parse.
  const json lines = json::parse(runCli({"--history", "--record", record, "--json"}).out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["port"], port);
  EXPECT_NE(runCli({"--history", "--record", record, "--csv"}).out.find(port), std::string::npos);
}

// Every board's line appended to the station's profile would break it.
TEST_F(E2eTest, AStationsRecordThatIsItsProfileIsRefused) {
  const std::string profile = path("line3.json");
  // One file in two spellings, a full path and a relative one; comparing the arguments as text
  // would miss it. Neither exists yet, so there is no file to compare either.
  const CliRun run = runCli({"--station", "--port", "COM1", "--record", profile, "--write-profile",
                             "./line3.json", makeImage(4)});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot use the update record " + profile +
                         ": it is the station profile ./line3.json itself"),
            std::string::npos)
      << run.err;
  // The refusal has to come before the profile is written.
  EXPECT_FALSE(fileExists(profile));
}

// What --history and --ports-from read must be a plain file: /dev/zero never
// ends, a FIFO without a writer waits for ever.
struct NotAFile {
  const char* name;
  // A plain function pointer, so the lambdas given for it must capture nothing; the path comes in
  // as the argument.
  void (*make)(const std::string& file);
  const char* says;
};

// GoogleTest finds this by the namespace of its argument and prints the case's name in place of
// its raw bytes.
void PrintTo(const NotAFile& c, std::ostream* out) {
  *out << c.name;
}

class ReadOnlyFromFiles : public E2eTest, public testing::WithParamInterface<NotAFile> {};

TEST_P(ReadOnlyFromFiles, HistoryRefusesItAtOnce) {
  GetParam().make(path("input"));
  const CliRun run = runCli({"--history", "--record", path("input")}, 20);
  EXPECT_EQ(run.status, 2);
  // The whole of stderr is compared, so any further message fails the test.
  EXPECT_EQ(run.err, "kvuploader-cli: cannot read the update record " + path("input") + ": " +
                         GetParam().says + "\n");
  EXPECT_EQ(run.out, "");
}

TEST_P(ReadOnlyFromFiles, PortsFromRefusesItAtOnce) {
  GetParam().make(path("input"));
  const CliRun run = runCli({"--ports-from", path("input"), makeImage(4)}, 20);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(path("input") + ": " + GetParam().says), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyFromFiles,
                         testing::Values(NotAFile{"DevZero",
                                                  [](const std::string& file) {
                                                    // A link and not the device itself, so the program
                                                    // has to judge what the link leads to.
                                                    std::filesystem::create_symlink("/dev/zero",
                                                                                    file);
                                                  },
                                                  "a device, not a regular file"},
                                         NotAFile{"Fifo",
                                                  [](const std::string& file) {
                                                    // ASSERT_EQ leaves only this lambda; the test that
                                                    // called it goes on.
                                                    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                                                  },
                                                  "a FIFO, not a regular file"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kve2e
