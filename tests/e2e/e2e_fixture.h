#pragma once
// One end-to-end run: kvsim on a pseudo-terminal, mapped as COM1 in a port
// directory of the test's own, and kvuploader-cli run against it in a
// scratch directory where its log goes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testkit/child_process.h"
#include "testkit/kvsim_child.h"

namespace kve2e {

using kvtest::ChildProcess;
using kvtest::ChildSetup;
using kvtest::fileExists;
using kvtest::milliseconds;
using kvtest::readFile;
using kvtest::runProgram;
using kvtest::Terminal;

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
  double seconds = 0;  // wall time of the run
};

class E2eTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts kvsim as `port` (COM1, COM2, ...) with its flashed image going to
  // flashedPath(port); `args` adds faults and pacing.
  void startDevice(const std::vector<std::string>& args, const std::string& port = "COM1");
  // An image of S0, `records` S3 records of 32 bytes and S7, in the scratch
  // directory; its path.
  std::string makeImage(int records, const std::string& name = "image.mot");
  // Runs kvuploader-cli with `args` in the scratch directory to its end;
  // `prefix` (another user) goes in front when given.
  CliRun runCli(const std::vector<std::string>& args, int limitSeconds = 60,
                const std::vector<std::string>& prefix = {});
  ChildSetup cliSetup(const std::vector<std::string>& args, const std::string& tag) const;

  std::string path(const std::string& name) const { return m_dir + "/" + name; }
  std::string flashedPath(const std::string& port = "COM1") const {
    return path("flashed-" + port + ".mot");
  }
  std::string logPath() const { return path("KVuploader_Log.txt"); }
  // srec_cmp's verdict: the same data at the same addresses.
  bool sameImage(const std::string& a, const std::string& b) const;

  std::string m_dir;
  std::vector<std::unique_ptr<kvtest::KvsimChild>> m_devices;
};

}  // namespace kve2e
