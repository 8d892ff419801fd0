#pragma once
// The fault matrix's runs: kvuploader-cli against kvsim as in the end-to-end
// tests, with the device's traces kept, the wall time of each run measured,
// and the ways to take rights and room away from the log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"

namespace kvfaults {

// A run with its wall time, as every run of the end-to-end fixture has it.
using TimedRun = kve2e::CliRun;

class FaultTest : public kve2e::E2eTest {
 protected:
  void TearDown() override;

  // kvsim as COM1, tracing every byte it receives and every chunk it sends.
  void startTracedDevice(std::vector<std::string> args);
  // Runs kvuploader-cli, with `prefix` (another user) in front when given.
  TimedRun run(const std::vector<std::string>& args, int limitSeconds = 60,
               const std::vector<std::string>& prefix = {});
  // Ends the device, so that its traces are complete.
  void stopDevice();
  // What the device received from the uploader (the device stopped first).
  std::string deviceReceived();
  // The log on disk holds every chunk the device sent, in order.
  void expectLogHoldsAllTheDeviceSent(const std::string& log);

  // Program and arguments that run a command as an unprivileged user, empty
  // when we are one already; false with the reason when neither works.
  bool unprivileged(std::vector<std::string>& prefix, std::string& why);
  // A tmpfs at `dir` in a mount namespace of this test's own, unmounted at
  // the end; false with the reason when mounts are not allowed here.
  bool mountTmpfs(const std::string& dir, const std::string& options, bool readOnly,
                  std::string& why);

 private:
  std::vector<std::string> m_mounts;
};

// kvuploader-cli's line after its message when a write to the log failed.
std::string logWriteFailure(const std::string& log, const std::string& reason);

}  // namespace kvfaults
