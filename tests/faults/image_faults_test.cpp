// The image that must not reach the device: refused before the port is opened
// (empty, not a plain file, faults the check finds, a log that would be the
// image or the port), and an image rewritten while it is being sent, which
// must end without the reset whatever the device says of it.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "testkit/test_image.h"
#include "tests/faults/fault_fixture.h"

namespace kvfaults {
namespace {

using kve2e::fileExists;
using kve2e::readFile;

struct RefusedImage {
  const char* name;
  // Leaves "image.mot" in the test's folder as the case needs it.
  std::function<void(FaultTest& test, const std::string& image)> prepare;
  std::vector<std::string> args;  // before the image
  int status;
  const char* says;  // on stderr
};

void PrintTo(const RefusedImage& c, std::ostream* out) {
  *out << c.name;
}

class ImageRefused : public FaultTest, public testing::WithParamInterface<RefusedImage> {};

TEST_P(ImageRefused, BeforeTheDeviceHearsAnything) {
  const RefusedImage& c = GetParam();
  startTracedDevice({});
  const std::string image = makeImage(4);
  c.prepare(*this, image);
  // A device or a FIFO is not read here either.
  const bool plain = std::filesystem::is_regular_file(image);
  const std::string before = plain ? readFile(image) : "";
  std::vector<std::string> args = c.args;
  args.push_back("image.mot");
  const TimedRun run = this->run(args, 30);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  EXPECT_LT(run.seconds, 10);
  EXPECT_FALSE(fileExists(logPath()));
  EXPECT_EQ(plain ? readFile(image) : "", before);
  EXPECT_EQ(deviceReceived(), "");
}

void rewrite(const std::string& path, const std::function<void(std::string&)>& change) {
  std::string bytes = readFile(path);
  change(bytes);
  std::filesystem::remove(path);  // a FIFO or a link must not be written through
  std::ofstream(path, std::ios::binary) << bytes;
}

const std::vector<std::string> kUpdate = {"--port", "COM1"};
const std::vector<std::string> kForced = {"--port", "COM1", "--force"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageRefused,
    testing::Values(
        RefusedImage{"Empty",
                     [](FaultTest&, const std::string& image) {
                       rewrite(image, [](std::string& bytes) { bytes.clear(); });
                     },
                     kUpdate, 20, "image.mot:0: fault: the image is empty"},
        RefusedImage{"EmptyAndForced",
                     [](FaultTest&, const std::string& image) {
                       rewrite(image, [](std::string& bytes) { bytes.clear(); });
                     },
                     kForced, 2,
                     "cannot read the image image.mot: the image holds no line (an empty file)"},
        RefusedImage{"DevZero",
                     [](FaultTest&, const std::string& image) {
                       std::filesystem::remove(image);
                       std::filesystem::create_symlink("/dev/zero", image);
                     },
                     kUpdate, 2, "cannot read the image image.mot: a device, not a regular file"},
        RefusedImage{"FifoWithoutAWriter",
                     [](FaultTest&, const std::string& image) {
                       std::filesystem::remove(image);
                       ASSERT_EQ(::mkfifo(image.c_str(), 0600), 0);
                     },
                     kUpdate, 2, "cannot read the image image.mot: a FIFO, not a regular file"},
        RefusedImage{"LineOverTheLimitForced",
                     [](FaultTest&, const std::string& image) {
                       rewrite(image, [](std::string& bytes) {
                         bytes.insert(0, std::string(5000, 'S') + "\n");
                       });
                     },
                     kForced, 2, "line 1 is longer than 4096 characters"},
        RefusedImage{"Checksum",
                     [](FaultTest&, const std::string& image) {
                       rewrite(image, [](std::string& bytes) {
                         // The last digit of the second line's checksum.
                         const size_t end = bytes.find('\n', bytes.find('\n') + 1) - 1;
                         bytes[end] = bytes[end] == '0' ? '1' : '0';
                       });
                     },
                     kUpdate, 20, "image.mot:2: fault: checksum"},
        RefusedImage{"CrOnlyLineEnds",
                     [](FaultTest&, const std::string& image) {
                       kvtest::TestImage cr;
                       cr.records = 4;
                       cr.lineEnd = "\r";
                       ASSERT_TRUE(kvtest::writeImage(image, cr));
                     },
                     kUpdate, 20, "is CR: a line end of CR alone"},
        // One line to a reader that ends lines at LF only, past its limit.
        RefusedImage{"LargeImageWithCrOnlyLineEnds",
                     [](FaultTest&, const std::string& image) {
                       kvtest::TestImage cr;
                       cr.records = 400;
                       cr.lineEnd = "\r";
                       ASSERT_TRUE(kvtest::writeImage(image, cr));
                     },
                     kUpdate, 20,
                     "is CR: a line end of CR alone (only LF or CR LF end a line); the rest"},
        RefusedImage{"LargeImageWithCrOnlyLineEndsForced",
                     [](FaultTest&, const std::string& image) {
                       kvtest::TestImage cr;
                       cr.records = 400;
                       cr.lineEnd = "\r";
                       ASSERT_TRUE(kvtest::writeImage(image, cr));
                     },
                     kForced, 2, "is CR: a line end of CR alone (only LF or CR LF end a line)"},
        // Creating the log would have truncated the image.
        RefusedImage{"LogIsTheImage",
                     [](FaultTest&, const std::string&) {},
                     {"--port", "COM1", "--log", "./image.mot"},
                     2,
                     "cannot create the log ./image.mot: it is the image image.mot itself"},
        // The log's entries would have gone to the device.
        RefusedImage{"LogIsThePort",
                     [](FaultTest&, const std::string&) {},
                     {"--port", "COM1", "--log", "ports/COM1"},
                     2,
                     "cannot create the log ports/COM1: it is the port COM1's device itself"},
        // Appending to the image would have broken it.
        RefusedImage{"RecordIsTheImage",
                     [](FaultTest&, const std::string&) {},
                     {"--port", "COM1", "--record", "./image.mot"},
                     2,
                     "cannot use the update record ./image.mot: it is the image image.mot itself"},
        RefusedImage{"RecordIsThePort",
                     [](FaultTest&, const std::string&) {},
                     {"--port", "COM1", "--record", "ports/COM1"},
                     2,
                     "cannot use the update record ports/COM1: it is the port COM1's device "
                     "itself"},
        // Creating the log would have emptied the record; neither is there yet.
        RefusedImage{"LogIsTheRecord",
                     [](FaultTest&, const std::string&) {},
                     {"--port", "COM1", "--log", "updates.jsonl", "--record", "./updates.jsonl"},
                     2,
                     "cannot create the log updates.jsonl: it is the update record "
                     "./updates.jsonl itself"},
        // A failed update's log would have been moved over the record.
        RefusedImage{"RecordIsTheKeptLog",
                     [](FaultTest&, const std::string& image) {
                       std::ofstream(std::filesystem::path(image).parent_path() / "trace.1.txt")
                           << "{}\n";
                     },
                     {"--port", "COM1", "--log", "trace.txt", "--record", "trace.1.txt"},
                     2,
                     "cannot create the log trace.txt: a failed update's log is kept as "
                     "trace.1.txt, which is the update record trace.1.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, RefusedLogLeavesTheImageAsItWas) {
  startTracedDevice({});
  const std::string image = makeImage(4);
  const std::string before = readFile(image);
  EXPECT_EQ(run({"--port", "COM1", "--log", image, image}).status, 2);
  EXPECT_EQ(readFile(image), before);
}

// A build or a copy over the image while it is being sent: the device may
// well take the mix, so the updater must not send the reset, and says why.
TEST_F(FaultTest, ImageRewrittenDuringTheUpdateEndsWithoutTheReset) {
  startTracedDevice({"--line-latency-us", "2000", "--sector-size", "0"});
  // 3,000 lines, about 230 KiB: read again from the disk in 64 KiB refills.
  const std::string image = makeImage(3000);
  kve2e::ChildProcess cli;
  ASSERT_TRUE(cli.start(cliSetup({"--port", "COM1", "--json", image}, "rewritten")));
  for (int i = 0; i < 500 && readFile(path("rx.raw")).find("!!download2cf") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Another image of the same size over the same file, as a build would.
  kvtest::TestImage other;
  other.records = 3000;
  other.byte = [](int record, size_t index) {
    return static_cast<uint8_t>(record * 17 + static_cast<int>(index) * 3 + 1);
  };
  ASSERT_TRUE(kvtest::writeImage(image + ".new", other));
  std::ofstream(image, std::ios::binary | std::ios::trunc) << readFile(image + ".new");
  EXPECT_EQ(cli.wait(std::chrono::seconds(60)), 16);
  const std::string out = readFile(path("cli-rewritten.out"));
  EXPECT_NE(out.find("the image changed on disk"), std::string::npos) << out;
  EXPECT_TRUE(fileExists(logPath()));
  EXPECT_EQ(deviceReceived().find("!!reset"), std::string::npos);
}

}  // namespace
}  // namespace kvfaults
