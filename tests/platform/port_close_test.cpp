// Closing a port whose output cannot leave: the settings must go back and the
// caller (the window's thread, after a failed handshake or at the finish) must
// get control back. The output is held by a stand-in driver (stuck_output.h)
// on a real pseudo-terminal; the drain runs on the engine's clock.

#include <termios.h>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "platform/serial_port.h"
#include "testkit/virtual_clock.h"
#include "tests/platform/stuck_output.h"
#include "tests/support/pty_master.h"

namespace kvtest {
namespace {

using namespace std::chrono_literals;

struct CloseCase {
  const char* name;
  std::chrono::nanoseconds drainsAt;
  int flushes;  // of the output the device never took
  int64_t waitedMs;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name;
}

class StuckPortClose : public ::testing::TestWithParam<CloseCase> {
 protected:
  void SetUp() override { ASSERT_FALSE(m_pty.slavePath().empty()); }

  termios slaveSettings() const {
    termios tio{};
    EXPECT_TRUE(m_pty.slaveSettings(tio));
    return tio;
  }

  PtyMaster m_pty;
};

TEST_P(StuckPortClose, ReturnsWithTheOriginalSettingsBack) {
  const CloseCase& c = GetParam();
  ScopedVirtualClock clock;
  const termios original = slaveSettings();
  kv::PortOpenResult opened = kv::openSerialPort(m_pty.slavePath());
  ASSERT_TRUE(opened.port) << opened.message;
  ASSERT_TRUE(opened.port->setSettings({115200, 8, kv::kParityNone, kv::kStopBitsOne}))
      << opened.port->lastErrorText();
  StuckOutput stuck(m_pty.slavePath(), 4096, c.drainsAt);

  // A close that waits for the output for ever would hang the test program;
  // the watchdog turns that into a failure and then lets the close go on.
  auto closed = std::async(std::launch::async, [&] { opened.port->close(); });
  if (closed.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "close() still waits for output the device never takes";
    stuck.release();
  }
  closed.get();

  EXPECT_FALSE(opened.port->isOpen());
  EXPECT_EQ(stuck.flushes(), c.flushes);
  EXPECT_EQ(clock->elapsedMs().count(), c.waitedMs);
  const termios restored = slaveSettings();
  EXPECT_EQ(restored.c_lflag, original.c_lflag);
  EXPECT_EQ(restored.c_iflag, original.c_iflag);
  EXPECT_EQ(restored.c_oflag, original.c_oflag);
  EXPECT_EQ(restored.c_cflag, original.c_cflag);
}

INSTANTIATE_TEST_SUITE_P(PortClose, StuckPortClose,
                         ::testing::Values(
                             // Flow control held for good: a second's grace, then the bytes go.
                             CloseCase{"NeverDrains", std::chrono::nanoseconds::max(), 1, 1000},
                             // A device still taking bytes gets them all.
                             CloseCase{"DrainsWithinTheLimit", 300ms, 0, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvtest
