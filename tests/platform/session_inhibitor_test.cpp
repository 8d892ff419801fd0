// The system's lock on the session where no logind answers (a container, a
// build machine): the update must go on, so the lock holds nothing and never
// blocks or throws.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/session_inhibitor.h"
#include "tests/support/scoped_env.h"

namespace kv {
namespace {

// No system bus: no logind that could end the session, so nothing to hold and
// nothing to warn of.
TEST(SessionInhibitor, WithoutASystemBusThereIsNothingToHold) {
  const std::string nowhere =
      (std::filesystem::path(::testing::TempDir()) / "kv-no-system-bus").string();
  kvtest::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + nowhere);
  const std::unique_ptr<SessionInhibitor> inhibitor = makeSystemSessionInhibitor();
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(inhibitor->hold("updating the firmware of the device on COM1"), "") << attempt;
    inhibitor->release();
  }
  inhibitor->release();
}

}  // namespace
}  // namespace kv
