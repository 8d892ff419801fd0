// The two outcomes that take the protocol's long fixed limits in real time:
// the erase limit (1000 polls of 200 ms) and the attention wait (120 polls of
// 500 ms). Labelled "slow".

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "tests/e2e/e2e_fixture.h"

namespace kve2e {
namespace {

using E2eSlow = E2eTest;

TEST_F(E2eSlow, EraseThatNeverEndsIsResult7) {
  startDevice({"--erase-hang"});
  const CliRun run = runCli({"--port", "COM1", makeImage(4)}, 280);
  EXPECT_EQ(run.status, 17);
  EXPECT_EQ(run.err.rfind(std::string(resultMessage(7)) + "\n", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("the device began a sector erase at line"), std::string::npos) << run.err;
  EXPECT_NE(readFile(logPath()).find("[RCV Sect Erase]"), std::string::npos);
}

TEST_F(E2eSlow, DeviceSilentOnAttentionExits4) {
  startDevice({"--silent"});
  const CliRun run = runCli({"--port", "COM1", makeImage(4)}, 120);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, std::string(startFailureMessage(StartOutcome::CommandFailed)) + "\n" +
                         "no answer from the device on COM1 (" + path("ports/COM1") +
                         ") to the opening commands \"at\" and \"!!download2cf\"\nlog kept: " +
                         logPath() + "\n");
  const std::string log = readFile(logPath());
  EXPECT_NE(log.find("[INTERVAL OVER]"), std::string::npos) << log;
  EXPECT_EQ(log.find("!!download2cf"), std::string::npos) << "sent after a silent \"at\"";
}

}  // namespace
}  // namespace kve2e
