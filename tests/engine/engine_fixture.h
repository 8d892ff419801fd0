#pragma once
// A job wired to a scripted device in virtual time, with its log in a fresh
// temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/update_job.h"
#include "testkit/scripted_port.h"
#include "testkit/test_files.h"
#include "testkit/virtual_clock.h"

namespace kvtest {

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The log's on-disk form of a text: every LF stored as CR LF.
inline std::string onDisk(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("kvengine-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    g_job.m_strLogPath = (m_dir / "KVuploader_Log.txt").string();
    auto port = std::make_unique<ScriptedPort>(*m_clock);
    m_port = port.get();
    g_job.m_hComm = std::move(port);
    g_job.m_nAckLine = 0;
    g_job.m_nLineNo = 0;
    g_job.m_bStopRequested = false;
  }

  void TearDown() override {
    g_job.m_logFile.close();
    g_job.m_motFile.close();
    g_job.m_hComm.reset();
    SetPortOpener({});
    g_job.m_strLogPath = kDefaultLogName;
    std::filesystem::remove_all(m_dir);
  }

  void openLog() { ASSERT_TRUE(g_job.m_logFile.create(g_job.m_strLogPath)); }

  // Closes the log and returns its bytes.
  std::string logBytes() {
    g_job.m_logFile.close();
    return readFile(g_job.m_strLogPath);
  }

  int64_t elapsedMs() { return m_clock->elapsedMs().count(); }

  ScopedVirtualClock m_clock;
  ScriptedPort* m_port = nullptr;
  std::filesystem::path m_dir;
};

}  // namespace kvtest
