// The image and the port failing before anything is sent: the image gone or
// unreadable between the choice and the start, the port held by another
// program. The start fails with a message naming the file or port, and the
// device hears nothing.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "testkit/child_process.h"
#include "tests/faults/fault_fixture.h"
#include "texts/ja.h"

namespace kvfaults {
namespace {

using kve2e::fileExists;
using kve2e::readFile;

std::string startMessage(StartOutcome outcome) {
  return std::string(startFailureMessage(outcome)) + "\n";
}

struct ImageFault {
  const char* name;
  // Leaves "image.mot" in the test's folder in the faulty state.
  std::function<void(const std::string& image)> spoil;
  bool needsUnprivilegedUser;
  const char* reason;  // the system's words
};

void PrintTo(const ImageFault& fault, std::ostream* out) {
  *out << fault.name;
}

class ImageGone : public FaultTest, public testing::WithParamInterface<ImageFault> {};

TEST_P(ImageGone, StartFailsNamingTheImageAndNothingIsSent) {
  const ImageFault& fault = GetParam();
  std::vector<std::string> prefix;
  std::string why;
  if (fault.needsUnprivilegedUser && !unprivileged(prefix, why)) {
    GTEST_SKIP() << why;
  }
  std::filesystem::permissions(m_dir, std::filesystem::perms(0755));
  startTracedDevice({});
  fault.spoil(makeImage(2));
  const TimedRun run = this->run({"--port", "COM1", "image.mot"}, 60, prefix);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // As another user the working folder may not take the log: the warning that
  // it went to the user's folder may stand before the refusal.
  const std::string refusal = std::string(texts::ja::kImageNotRead) +
                              "\ncannot read the image image.mot: " + fault.reason + "\n";
  EXPECT_TRUE(run.err.ends_with(refusal)) << run.err;
  EXPECT_FALSE(fileExists(logPath()));
  EXPECT_EQ(deviceReceived(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageGone,
    testing::Values(ImageFault{"Deleted",
                               [](const std::string& image) { std::filesystem::remove(image); },
                               false, "No such file or directory"},
                    // Opening a folder for reading succeeds; its first read is what fails.
                    ImageFault{"ReplacedByAFolder",
                               [](const std::string& image) {
                                 std::filesystem::remove(image);
                                 std::filesystem::create_directory(image);
                               },
                               false, "Is a directory"},
                    // Root reads it anyway: the run is made as another user.
                    ImageFault{"Unreadable",
                               [](const std::string& image) {
                                 std::filesystem::permissions(image, std::filesystem::perms::none);
                               },
                               true, "Permission denied"}));

// Another update on the same port: the second is refused without disturbing
// the first, which completes.
TEST_F(FaultTest, PortHeldByAnotherUpdateIsRefusedAndThatUpdateGoesOn) {
  startTracedDevice({"--line-latency-us", "50000", "--sector-size", "0"});
  const std::string image = makeImage(40);
  kve2e::ChildProcess first;
  ASSERT_TRUE(first.start(cliSetup({"--port", "COM1", "--log", "first.log", image}, "first")));
  // Once the device has heard "!!download2cf" the first update holds the port
  // for the 42 lines it still has to send, 50 ms each at the least.
  for (int i = 0; i < 500 && readFile(path("rx.raw")).find("!!download2cf") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(readFile(path("rx.raw")).find("!!download2cf"), std::string::npos);

  const TimedRun second = run({"--port", "COM1", "--log", "second.log", image});
  EXPECT_EQ(second.status, 3);
  EXPECT_EQ(second.err.rfind(startMessage(StartOutcome::PortOpenFailed), 0), 0u) << second.err;
  EXPECT_NE(second.err.find("cannot open the port COM1 -> " + path("ports/COM1")),
            std::string::npos)
      << second.err;
  EXPECT_NE(second.err.find("in use by another program"), std::string::npos) << second.err;
  // The refused start got as far as its log's first entry.
  EXPECT_EQ(readFile(path("second.log")), "****[LOG START]****\r\n");

  EXPECT_EQ(first.wait(std::chrono::seconds(60)), 0) << readFile(path("cli-first.err"));
  EXPECT_TRUE(sameImage(image, flashedPath()));
  EXPECT_FALSE(fileExists(path("first.log")));
}

}  // namespace
}  // namespace kvfaults
