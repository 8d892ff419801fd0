// The image guarded before and during an update: images that cannot be sent
// whole are refused before the device hears anything, a log that is the image
// or the port is refused before anything is opened, and an image that changes
// on disk after it was counted never ends in a success.

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/update_session.h"
#include "testkit/fake_device.h"
#include "tests/engine/engine_fixture.h"

namespace kvtest {
namespace {

// Distinct lines of 44 characters; the engine sends them unparsed.
std::string imageLine(int n) {
  std::string line = "S113" + std::to_string(100000 + n);
  return line + std::string(44 - line.size(), 'A');
}

std::string imageOf(int first, int last, const std::string& end = "S9030000FC") {
  std::string out;
  for (int n = first; n <= last; ++n) {
    out += imageLine(n) + "\r\n";
  }
  return end.empty() ? out : out + end + "\r\n";
}

class ImageGuard : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    m_image = m_dir / "image.mot";
    m_spare = std::move(g_job.m_hComm);
    SetPortOpener([this](const std::string& name) {
      m_portsOpened.push_back(name);
      kv::PortOpenResult result;
      result.port = std::move(m_spare);
      return result;
    });
    m_port->setResponder(std::ref(m_device));
  }

  UpdateOutcome start(const std::string& image, std::optional<std::string> log = {},
                      std::string port = "COM1") {
    return startUpdate({image, port, log});
  }

  std::filesystem::path m_image;
  std::unique_ptr<kv::SerialPort> m_spare;
  std::vector<std::string> m_portsOpened;
  FakeDevice m_device;
};

struct RefusedCase {
  const char* name;
  std::function<std::string(const std::filesystem::path& image)> make;  // the path to start with
  const char* reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedImage : public ImageGuard, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedImage, BeforeTheLogOrThePortIsOpened) {
  const std::string path = GetParam().make(m_image);
  const UpdateOutcome outcome = start(path);
  EXPECT_EQ(outcome.start, StartOutcome::NoImage);
  EXPECT_NE(outcome.imageError.find(GetParam().reason), std::string::npos) << outcome.imageError;
  EXPECT_TRUE(m_portsOpened.empty());
  EXPECT_TRUE(m_port->writes().empty());
  EXPECT_FALSE(std::filesystem::exists(g_job.m_strLogPath));
  EXPECT_FALSE(g_job.m_motFile.isOpen());
}

const std::string kOverLimit(MotFile::kLineLimit + 1, 'S');

INSTANTIATE_TEST_SUITE_P(
    Start, RefusedImage,
    ::testing::Values(
        // A failed build's 0-byte file.
        RefusedCase{"Empty",
                    [](const auto& image) {
                      writeFile(image, "");
                      return image.string();
                    },
                    "holds no line"},
        RefusedCase{"LineOverTheLimit",
                    [](const auto& image) {
                      writeFile(image, imageOf(1, 3) + kOverLimit + "\r\n");
                      return image.string();
                    },
                    "line 5 is longer than 4096 characters (an S-record has at most 514)"},
        RefusedCase{"LastLineOverTheLimitWithoutLineEnd",
                    [](const auto& image) {
                      writeFile(image, kOverLimit);
                      return image.string();
                    },
                    "line 1 is longer than 4096"},
        // /dev/zero grew memory until bad_alloc, /dev/urandom was counted for ever.
        RefusedCase{"Device", [](const auto&) { return std::string("/dev/zero"); },
                    "a device, not a regular file"},
        // No writer: the open must not wait for one.
        RefusedCase{"Fifo",
                    [](const auto& image) {
                      EXPECT_EQ(::mkfifo(image.c_str(), 0600), 0);
                      return image.string();
                    },
                    "a FIFO, not a regular file"},
        RefusedCase{"Folder", [](const auto& image) { return image.parent_path().string(); },
                    "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageGuard, LogThatIsTheImageOrThePortIsRefusedBeforeAnythingIsOpened) {
  writeFile(m_image, imageOf(1, 3));
  const auto link = m_dir / "link-to-image";
  std::filesystem::create_symlink(m_image, link);
  std::filesystem::create_directories(m_dir / "sub");
  const struct {
    std::string log;
    std::string port;
    const char* reason;
  } cases[] = {
      {m_image.string(), "COM1", "it is the image"},
      // Another name for the same file.
      {(m_dir / "sub" / ".." / "image.mot").string(), "COM1", "it is the image"},
      {link.string(), "COM1", "it is the image"},
      {"/dev/null", "/dev/null", "it is the port /dev/null's device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    const UpdateOutcome outcome = start(m_image.string(), c.log, c.port);
    EXPECT_EQ(outcome.start, StartOutcome::NoImage);
    EXPECT_NE(outcome.logError.find(c.reason), std::string::npos) << outcome.logError;
    EXPECT_EQ(outcome.imageError, "");
    EXPECT_TRUE(m_portsOpened.empty());
    EXPECT_FALSE(g_job.m_motFile.isOpen());
    EXPECT_FALSE(g_job.m_logFile.isOpen());
  }
  EXPECT_EQ(readFile(m_image), imageOf(1, 3));
}

struct ChangeCase {
  const char* name;
  std::string rewrite;  // the file's bytes after the count
  int linesSent;        // image lines written to the port before the stop
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

class ChangedImage : public ImageGuard, public ::testing::WithParamInterface<ChangeCase> {};

std::string withLine(std::string image, int n, const std::string& line) {
  const size_t at = image.find(imageLine(n));
  return image.replace(at, imageLine(n).size(), line);
}

// 200 lines and the end: three whole blocks of 64 lines and a last one of 9.
const std::string kCounted = imageOf(1, 200);

TEST_P(ChangedImage, EndsBeforeTheResetAndSaysSo) {
  writeFile(m_image, kCounted);
  ASSERT_EQ(start(m_image.string()).start, StartOutcome::Ready);
  const size_t handshake = m_port->writes().size();
  writeFile(m_image, GetParam().rewrite);
  EXPECT_EQ(SendMotData(), 6);
  EXPECT_NE(g_job.m_strTransferError.find("the image changed on disk"), std::string::npos)
      << g_job.m_strTransferError;
  EXPECT_EQ(g_job.m_transferCut, TransferCut::ImageChanged);
  const std::vector<std::string> writes(m_port->writes().begin() + handshake,
                                        m_port->writes().end());
  EXPECT_EQ(static_cast<int>(writes.size()), GetParam().linesSent);
  for (const std::string& written : writes) {
    EXPECT_NE(written, "!!reset\r");
  }
  // The display never runs past the lines counted.
  EXPECT_LE(g_job.m_nLineNo, g_job.m_nLineTotal);
}

INSTANTIATE_TEST_SUITE_P(
    Transfer, ChangedImage,
    ::testing::Values(
        // Found at the end of the line's block (line 128), before that line goes.
        ChangeCase{"OneLineRewritten", withLine(kCounted, 70, imageLine(999)), 127},
        ChangeCase{"LinesAppended", kCounted + imageOf(201, 250, ""), 201},
        ChangeCase{"Truncated", imageOf(1, 150, ""), 150},
        ChangeCase{"AnotherImageOfTheSameLength", imageOf(301, 500), 63},
        ChangeCase{"LineGrownPastTheLimit", withLine(kCounted, 3, kOverLimit), 2},
        ChangeCase{"LastLineChanged", imageOf(1, 200, "S9030001FB"), 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageGuard, UnchangedImageLargerThanTheReadBufferIsUpdated) {
  // 2,000 lines: read again in several 64 KiB refills, every block compared.
  writeFile(m_image, imageOf(1, 2000));
  ASSERT_EQ(start(m_image.string()).start, StartOutcome::Ready);
  EXPECT_EQ(SendMotData(), 1);
  EXPECT_EQ(g_job.m_strTransferError, "");
}

}  // namespace
}  // namespace kvtest
