// The log of a failed update survives the next start as one kept generation.

#include <filesystem>
#include <string>

#include "engine/update_session.h"
#include "tests/engine/engine_fixture.h"

namespace kvtest {
namespace {

namespace fs = std::filesystem;

constexpr char kStartOnly[] = "****[LOG START]****\r\n";

class LogKeep : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    m_image = m_dir / "image.mot";
    writeFile(m_image, "S9030000FC\n");
    m_kept = m_dir / "KVuploader_Log.1.txt";
  }
  // A Start with a chosen file and no port: refused, with the log created.
  UpdateOutcome startWithoutPort() { return startUpdate({m_image.string(), std::nullopt, {}}); }

  fs::path m_image;
  fs::path m_kept;
};

TEST_F(LogKeep, StartRefusedForNoPortKeepsTheFailedLogFirst) {
  writeFile(g_job.m_strLogPath, "failed update's trace");
  const UpdateOutcome outcome = startWithoutPort();
  EXPECT_EQ(outcome.start, StartOutcome::NoPortSelected);
  EXPECT_EQ(readFile(m_kept), "failed update's trace");
  EXPECT_EQ(readFile(g_job.m_strLogPath), kStartOnly);
  EXPECT_EQ(outcome.logKeepError, "");
}

TEST_F(LogKeep, OnlyOneGenerationIsKept) {
  writeFile(g_job.m_strLogPath, "first");
  writeFile(m_kept, "older");
  ASSERT_TRUE(g_job.OpenFiles(m_image.string(), true));
  g_job.m_logFile.write("second\n");
  ASSERT_TRUE(g_job.OpenFiles(m_image.string(), true));
  g_job.m_logFile.close();
  EXPECT_EQ(readFile(m_kept), std::string(kStartOnly) + "second\r\n");
  EXPECT_FALSE(fs::exists(m_dir / "KVuploader_Log.1.1.txt"));
}

TEST_F(LogKeep, AnEmptyLogIsNoFailedUpdateAndReplacesNothing) {
  writeFile(g_job.m_strLogPath, "");
  writeFile(m_kept, "the failed update before");
  ASSERT_TRUE(g_job.OpenFiles(m_image.string(), true));
  EXPECT_EQ(readFile(m_kept), "the failed update before");
}

TEST_F(LogKeep, AFailedKeepIsReportedAndTheStartGoesOn) {
  writeFile(g_job.m_strLogPath, "failed update's trace");
  // A folder with contents in the kept log's place cannot be replaced by a file.
  fs::create_directories(m_kept / "inside");
  const UpdateOutcome outcome = startWithoutPort();
  EXPECT_EQ(outcome.start, StartOutcome::NoPortSelected);
  EXPECT_EQ(outcome.logKeepError.rfind(m_kept.string() + ": ", 0), 0u) << outcome.logKeepError;
  EXPECT_EQ(readFile(g_job.m_strLogPath), kStartOnly);
  // The next start that can keep the log is told nothing of the earlier failure.
  fs::remove_all(m_kept);
  writeFile(g_job.m_strLogPath, "another failed update's trace");
  EXPECT_EQ(startWithoutPort().logKeepError, "");
  EXPECT_EQ(readFile(m_kept), "another failed update's trace");
}

// Two starts refused for a missing port, then one for a missing file: the
// failed update's trace is still the one kept.
TEST_F(LogKeep, StartsThatNeverReachedTheDeviceDisplaceNoKeptLog) {
  writeFile(g_job.m_strLogPath, "failed update's trace");
  startWithoutPort();
  startWithoutPort();
  EXPECT_EQ(readFile(m_kept), "failed update's trace");
  EXPECT_EQ(readFile(g_job.m_strLogPath), kStartOnly);
  // Only the start entry, but not as the program writes it: kept as it is.
  writeFile(g_job.m_strLogPath, "****[LOG START]****\n");
  startWithoutPort();
  EXPECT_EQ(readFile(m_kept), "****[LOG START]****\n");
}

struct BackupCase {
  const char* log;
  const char* kept;
};

class BackupName : public ::testing::TestWithParam<BackupCase> {};

TEST_P(BackupName, PutsOneBeforeTheExtension) {
  EXPECT_EQ(backupLogPath(GetParam().log), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(LogKeep, BackupName,
                         ::testing::Values(BackupCase{"KVuploader_Log.txt", "KVuploader_Log.1.txt"},
                                           BackupCase{"logs/trace", "logs/trace.1"},
                                           BackupCase{"run.d/trace", "run.d/trace.1"},
                                           BackupCase{"logs/.trace", "logs/.trace.1"},
                                           BackupCase{"/tmp/a.tar.gz", "/tmp/a.tar.1.gz"}));

}  // namespace
}  // namespace kvtest
