// The files an update writes, where someone else can put things: a link in a
// shared folder is never followed, a log that another user's program holds
// says whose it is, and a working folder that cannot take the log sends it
// to the user's own folder when no --log named the place.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/faults/fault_fixture.h"
#include "texts/ja.h"

namespace kvfaults {
namespace {

using kve2e::readFile;
namespace fs = std::filesystem;

constexpr char kPrecious[] = "root's own file\n";

// The log and the record of a root update, where another user planted links
// in a sticky shared folder (as /tmp is), with the system's own protection
// of such links off or not: root's file at their end stays as it was, and no
// file appears where a dangling one leads.
TEST_F(FaultTest, LinksPlantedInASharedFolderAreNeverFollowed) {
  std::vector<std::string> prefix;
  std::string why;
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run a second user (nobody) beside it";
  }
  if (!unprivileged(prefix, why)) {
    GTEST_SKIP() << why;
  }
  fs::permissions(m_dir, fs::perms(0755));  // the second user must reach the shared folder
  const std::string shared = path("shared");
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  std::ofstream(path("precious")) << kPrecious;
  for (const auto& [link, target] : {std::pair{"shared/KVuploader_Log.txt", "precious"},
                                     std::pair{"shared/updates.jsonl", "nowhere.jsonl"}}) {
    std::vector<std::string> plant = prefix;
    plant.insert(plant.end(), {"ln", "-s", path(target), path(link)});
    ASSERT_EQ(kve2e::runProgram(plant), 0) << link;
  }
  startTracedDevice({});
  const TimedRun run = this->run({"--port", "COM1", "--log", "shared/KVuploader_Log.txt",
                                  "--record", "shared/updates.jsonl", makeImage(2)});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(texts::ja::kLogNotCreated), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("cannot create the log shared/KVuploader_Log.txt: it is a symbolic link"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("the update record could not be written: shared/updates.jsonl: it is a "
                         "symbolic link"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(readFile(path("precious")), kPrecious);
  EXPECT_FALSE(fs::exists(path("nowhere.jsonl")));
  EXPECT_EQ(deviceReceived(), "");
}

// Holds `file` the way a running update holds its log.
struct HeldFile {
  explicit HeldFile(const std::string& file)
      : fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldFile() { ::close(fd); }
  int fd;
};

TEST_F(FaultTest, ALogThatAnotherUsersProgramHoldsSaysWhose) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to give the log to another user (nobody)";
  }
  const std::string log = path("theirs.txt");
  HeldFile held(log);
  ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
  startTracedDevice({});
  const TimedRun run = this->run({"--port", "COM1", "--log", "theirs.txt", makeImage(2)});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, std::string(texts::ja::kLogNotCreated) +
                         "\ncannot create the log theirs.txt: the file is in use by a program of "
                         "the user nobody\n");
  EXPECT_EQ(deviceReceived(), "");
}

// Why the working folder cannot take the log; what keeps it so (a held lock)
// lives as long as the test keeps it.
struct Blocked {
  const char* name;
  std::shared_ptr<void> (*block)(const std::string& log);
};

void PrintTo(const Blocked& c, std::ostream* out) {
  *out << c.name;
}

class UnusableWorkingFolder : public FaultTest, public testing::WithParamInterface<Blocked> {};

TEST_P(UnusableWorkingFolder, SendsTheLogToTheUsersFolderAndSaysSo) {
  std::ofstream(path("precious")) << kPrecious;
  const std::shared_ptr<void> blocker = GetParam().block(logPath());
  startDevice({"--exit-after-reset"});
  const TimedRun run = this->run({"--port", "COM1", makeImage(4)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: the log cannot be written as " + logPath()), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("it is written to " + path("state/kvuploader/KVuploader_Log.txt")),
            std::string::npos)
      << run.err;
  EXPECT_EQ(readFile(path("precious")), kPrecious);
  EXPECT_FALSE(fs::exists(path("nowhere")));
}

// The same working folder with --log naming the log there: refused.
TEST_P(UnusableWorkingFolder, ANamedLogIsRefusedWithTheLogsHeadline) {
  std::ofstream(path("precious")) << kPrecious;
  const std::shared_ptr<void> blocker = GetParam().block(logPath());
  startTracedDevice({});
  const TimedRun run = this->run({"--port", "COM1", "--log", "KVuploader_Log.txt", makeImage(4)});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.find(std::string(texts::ja::kLogNotCreated) +
                         "\ncannot create the log KVuploader_Log.txt: "),
            0u)
      << run.err;
  EXPECT_EQ(readFile(path("precious")), kPrecious);
  EXPECT_FALSE(fs::exists(path("nowhere")));
  EXPECT_EQ(deviceReceived(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableWorkingFolder,
    testing::Values(Blocked{"LinkToAFile",
                            [](const std::string& log) -> std::shared_ptr<void> {
                              fs::create_symlink(fs::path(log).parent_path() / "precious", log);
                              return nullptr;
                            }},
                    Blocked{"DanglingLink",
                            [](const std::string& log) -> std::shared_ptr<void> {
                              fs::create_symlink(fs::path(log).parent_path() / "nowhere", log);
                              return nullptr;
                            }},
                    Blocked{"HeldByAnotherProgram",
                            [](const std::string& log) -> std::shared_ptr<void> {
                              return std::make_shared<HeldFile>(log);  // this test is the other
                            }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvfaults
