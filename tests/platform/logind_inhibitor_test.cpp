// logind's inhibitor lock as the command line takes it, against a stand-in
// for logind on a private bus: what is asked for, and that the lock lasts
// exactly until it is given back.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/session_inhibitor.h"
#include "testkit/fake_logind.h"
#include "tests/support/scoped_env.h"

namespace kvtest {
namespace {

TEST(LogindInhibitor, BlocksShutdownAndSleepUntilReleased) {
  const std::string folder = (std::filesystem::path(::testing::TempDir()) /
                              ("kv-fake-logind-" + std::to_string(::getpid())))
                                 .string();
  std::filesystem::remove_all(folder);
  FakeLogind logind(KV_DBUS_DAEMON, folder);
  ASSERT_TRUE(logind.ready());
  ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", logind.address());
  const std::unique_ptr<kv::SessionInhibitor> inhibitor = kv::makeSystemSessionInhibitor();

  ASSERT_EQ(inhibitor->hold("updating the firmware of the device on COM3"), "");
  const std::optional<Inhibition> seen = logind.seen();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->what, "shutdown:sleep");
  EXPECT_EQ(seen->who, "KVuploader");
  EXPECT_EQ(seen->why, "updating the firmware of the device on COM3");
  EXPECT_EQ(seen->mode, "block");
  EXPECT_FALSE(logind.lockReleased(200)) << "the lock must last while the update runs";

  inhibitor->release();
  EXPECT_TRUE(logind.lockReleased(5000));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kvtest
