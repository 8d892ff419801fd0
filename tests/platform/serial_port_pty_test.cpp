// The POSIX serial port against a real pseudo-terminal: our port holds the
// slave side, the test plays the device on the master side.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/serial_port.h"
#include "testkit/virtual_clock.h"
#include "tests/support/pty_master.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const LineSettings k115200n81{115200, 8, kParityNone, kStopBitsOne};

std::vector<uint8_t> pattern(size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<uint8_t>(i * 7 % 251);
  }
  return bytes;
}

class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_pty.slavePath().empty());
    m_master = m_pty.fd();
    m_slavePath = m_pty.slavePath();
  }

  void closeMaster() {
    m_pty.close();
    m_master = -1;
  }

  std::unique_ptr<SerialPort> openPort() {
    PortOpenResult opened = openSerialPort(m_slavePath);
    EXPECT_EQ(opened.error, PortError::None) << opened.message;
    EXPECT_EQ(opened.devicePath, m_slavePath);
    return std::move(opened.port);
  }

  std::unique_ptr<SerialPort> openRawPort() {
    auto port = openPort();
    if (port) {
      EXPECT_TRUE(port->setSettings(k115200n81)) << port->lastErrorText();
    }
    return port;
  }

  termios slaveSettings() const {
    termios tio{};
    EXPECT_TRUE(m_pty.slaveSettings(tio));
    return tio;
  }

  void sendFromDevice(const void* data, size_t length) {
    ASSERT_EQ(::write(m_master, data, length), static_cast<ssize_t>(length));
  }
  void sendFromDevice(const std::string& text) { sendFromDevice(text.data(), text.size()); }

  // What the device side receives within `timeout` (stops early at `expected` bytes).
  std::string receiveOnDevice(size_t expected, std::chrono::milliseconds timeout) {
    std::string got;
    const auto deadline = Clock::now() + timeout;
    while (got.size() < expected && Clock::now() < deadline) {
      pollfd entry{m_master, POLLIN, 0};
      if (::poll(&entry, 1, 5) == 1 && (entry.revents & POLLIN)) {
        char chunk[4096];
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n <= 0) {
          break;
        }
        got.append(chunk, static_cast<size_t>(n));
      }
    }
    return got;
  }

  // The pty moves bytes to the slave asynchronously; wait until they are all there.
  static uint32_t waitQueued(SerialPort& port, uint32_t count) {
    PortStatus status;
    uint32_t errors = 0;
    const auto deadline = Clock::now() + 2s;
    while (port.queryStatus(status, errors) && status.cbInQue < count && Clock::now() < deadline) {
      port.waitReadable(10ms);
      std::this_thread::sleep_for(1ms);
    }
    return status.cbInQue;
  }

  // Until the device side holds bytes it has not read and no more come: the
  // port's writer waits for room.
  void awaitStalledWriter() {
    int last = -1;
    for (int tries = 0; tries < 200; ++tries) {
      std::this_thread::sleep_for(50ms);
      int waiting = 0;
      ASSERT_EQ(::ioctl(m_master, FIONREAD, &waiting), 0);
      if (waiting > 0 && waiting == last) {
        return;
      }
      last = waiting;
    }
    FAIL() << "the writer never filled the line";
  }

  static std::string readAll(SerialPort& port) {
    uint8_t buffer[256];
    std::string got;
    while (size_t n = port.read(buffer, sizeof buffer)) {
      got.append(reinterpret_cast<char*>(buffer), n);
    }
    return got;
  }

  kvtest::PtyMaster m_pty;
  int m_master = -1;
  std::string m_slavePath;
};

void expectSameSettings(const termios& actual, const termios& expected) {
  EXPECT_EQ(actual.c_iflag, expected.c_iflag);
  EXPECT_EQ(actual.c_oflag, expected.c_oflag);
  EXPECT_EQ(actual.c_cflag, expected.c_cflag);
  EXPECT_EQ(actual.c_lflag, expected.c_lflag);
  EXPECT_EQ(cfgetispeed(&actual), cfgetispeed(&expected));
  EXPECT_EQ(cfgetospeed(&actual), cfgetospeed(&expected));
  EXPECT_EQ(actual.c_cc[VMIN], expected.c_cc[VMIN]);
  EXPECT_EQ(actual.c_cc[VTIME], expected.c_cc[VTIME]);
}

TEST_F(PtyPort, SettingsAreRawAt115200N81AndRestoredAtClose) {
  const termios original = slaveSettings();
  ASSERT_TRUE(original.c_lflag & ECHO) << "a fresh pty is expected to start cooked";
  auto port = openPort();
  ASSERT_TRUE(port);
  expectSameSettings(slaveSettings(), original);  // opening alone changes nothing

  ASSERT_TRUE(port->setSettings(k115200n81)) << port->lastErrorText();
  const termios applied = slaveSettings();
  EXPECT_EQ(cfgetospeed(&applied), B115200);
  EXPECT_EQ(cfgetispeed(&applied), B115200);
  EXPECT_EQ(applied.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(applied.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(applied.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(applied.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
  EXPECT_EQ(applied.c_oflag & OPOST, 0u);
  LineSettings read;
  ASSERT_TRUE(port->getSettings(read));
  EXPECT_EQ(read.baudRate, 115200u);
  EXPECT_EQ(read.byteSize, 8);
  EXPECT_EQ(read.parity, 0);
  EXPECT_EQ(read.stopBits, 0);

  port->close();
  EXPECT_FALSE(port->isOpen());
  expectSameSettings(slaveSettings(), original);
  EXPECT_FALSE(port->write(reinterpret_cast<const uint8_t*>("x"), 1));
  EXPECT_EQ(port->lastError(), PortError::Io);
}

TEST_F(PtyPort, BytesCrossUnchangedBothWaysWithoutEcho) {
  auto port = openRawPort();
  ASSERT_TRUE(port);
  const std::string fromDevice = "OK\r\n\x03\x1a.\r";
  sendFromDevice(fromDevice);
  ASSERT_EQ(waitQueued(*port, static_cast<uint32_t>(fromDevice.size())), fromDevice.size());
  EXPECT_EQ(readAll(*port), fromDevice);
  EXPECT_EQ(receiveOnDevice(1, 20ms), "") << "the port echoed what it received";

  const std::string toDevice = "S00600004844521B\r\n\x11\x13";
  ASSERT_TRUE(port->write(reinterpret_cast<const uint8_t*>(toDevice.data()), toDevice.size()));
  EXPECT_EQ(receiveOnDevice(toDevice.size(), 2s), toDevice);
}

// The mapping itself is checked on plain termios records; here only that a
// refusal reaches the caller with the port named and the line untouched.
TEST_F(PtyPort, RefusedSettingsLeaveTheLineAlone) {
  auto port = openRawPort();
  ASSERT_TRUE(port);
  const termios before = slaveSettings();
  EXPECT_FALSE(port->setSettings({115200, 8, kParityNone, kStopBitsOneAndHalf}));
  EXPECT_EQ(port->lastError(), PortError::Io);
  EXPECT_NE(port->lastErrorText().find(m_slavePath), std::string::npos);
  expectSameSettings(slaveSettings(), before);
}

// Root passes TIOCEXCL, so this holds only through the flock.
TEST_F(PtyPort, SecondOpenIsBusyUntilTheFirstCloses) {
  auto first = openPort();
  ASSERT_TRUE(first);
  PortOpenResult second = openSerialPort(m_slavePath);
  EXPECT_FALSE(second.port);
  EXPECT_EQ(second.error, PortError::Busy);
  EXPECT_NE(second.message.find(m_slavePath), std::string::npos) << second.message;

  first->close();
  PortOpenResult third = openSerialPort(m_slavePath);
  EXPECT_TRUE(third.port) << third.message;
}

TEST_F(PtyPort, BytesWaitingBeforeOpenAreKept) {
  termios raw = slaveSettings();
  cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(m_master, TCSANOW, &raw), 0);
  // A plain descriptor on the slave shows when the bytes have arrived there.
  const int probe = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  sendFromDevice("hello");
  pollfd entry{probe, POLLIN, 0};
  ASSERT_EQ(::poll(&entry, 1, 2000), 1);

  auto port = openPort();
  ::close(probe);
  ASSERT_TRUE(port);
  PortStatus status;
  uint32_t errors = 1;
  ASSERT_TRUE(port->queryStatus(status, errors));
  EXPECT_EQ(status.cbInQue, 5u);
  EXPECT_EQ(errors, 0u);
  EXPECT_EQ(readAll(*port), "hello");
}

TEST_F(PtyPort, A600ByteQueueIsReadAs255ThenTheRest) {
  auto port = openRawPort();
  ASSERT_TRUE(port);
  const std::vector<uint8_t> sent = pattern(600);
  sendFromDevice(sent.data(), sent.size());
  ASSERT_EQ(waitQueued(*port, 600), 600u);

  std::vector<uint8_t> got;
  uint8_t buffer[256] = {};
  for (uint32_t left : {345u, 90u, 0u}) {
    const size_t n = port->read(buffer, 255);
    got.insert(got.end(), buffer, buffer + n);
    PortStatus status;
    uint32_t errors = 0;
    ASSERT_TRUE(port->queryStatus(status, errors));
    EXPECT_EQ(status.cbInQue, left);
  }
  EXPECT_EQ(got, sent);
  EXPECT_EQ(port->read(buffer, 255), 0u) << "a read of an empty queue must not block";
}

TEST_F(PtyPort, WaitReadableTimesOutWithoutErrorAndWakesForAByte) {
  auto port = openRawPort();
  ASSERT_TRUE(port);
  const auto start = Clock::now();
  EXPECT_FALSE(port->waitReadable(20ms));
  EXPECT_GE(Clock::now() - start, 20ms);
  EXPECT_EQ(port->lastError(), PortError::None);
  EXPECT_TRUE(port->isOpen());

  std::thread device([this] {
    std::this_thread::sleep_for(10ms);
    sendFromDevice("!");
  });
  EXPECT_TRUE(port->waitReadable(5s));
  device.join();
  EXPECT_EQ(readAll(*port), "!");
}

// The kernel hangs the slave up when the master closes, as it does for a USB
// adapter that is pulled: what was queued is gone, and every wait must say so
// at once.
TEST_F(PtyPort, HangUpOfTheDeviceSideIsDisconnectedAtOnce) {
  auto port = openRawPort();
  ASSERT_TRUE(port);
  sendFromDevice("ERROR\r\n");
  ASSERT_EQ(waitQueued(*port, 7), 7u);
  closeMaster();

  for (int i = 0; i < 3; ++i) {  // the engine must never spin on a dead port
    const auto start = Clock::now();
    EXPECT_FALSE(port->waitReadable(10s));
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(port->lastError(), PortError::Disconnected);
    EXPECT_NE(port->lastErrorText().find(m_slavePath), std::string::npos);
  }
  PortStatus status;
  uint32_t errors = 0;
  EXPECT_FALSE(port->queryStatus(status, errors));
  EXPECT_EQ(port->lastError(), PortError::Disconnected);
  EXPECT_FALSE(port->write(reinterpret_cast<const uint8_t*>("at\r"), 3));
  EXPECT_EQ(port->lastError(), PortError::Disconnected);
}

// A read at the end of a hung-up line returns nothing, as if the line were
// only quiet; the engine then waited and read in turn until its silence limit,
// a processor busy all the while. The port must call it a hang-up, and keep
// saying so.
TEST_F(PtyPort, ReadOfAHungUpLineIsAHangUpForGood) {
  auto port = openRawPort();
  ASSERT_TRUE(port);
  closeMaster();
  uint8_t byte = 0;
  EXPECT_EQ(port->read(&byte, 1), 0u);
  EXPECT_EQ(port->lastError(), PortError::Disconnected);
  PortStatus status;
  uint32_t errors = 0;
  EXPECT_FALSE(port->queryStatus(status, errors));
  EXPECT_EQ(port->lastError(), PortError::Disconnected);
  EXPECT_EQ(port->read(&byte, 1), 0u);
  EXPECT_EQ(port->lastError(), PortError::Disconnected);
  EXPECT_FALSE(port->waitReadable(10s));
  EXPECT_EQ(port->lastError(), PortError::Disconnected);
}

TEST_F(PtyPort, WriteLoopsUntilALargeBlockHasGoneOut) {
  auto port = openRawPort();
  ASSERT_TRUE(port);
  const std::vector<uint8_t> block = pattern(64 * 1024);
  std::string received;
  std::thread device([&] { received = receiveOnDevice(block.size(), 10s); });
  EXPECT_TRUE(port->write(block.data(), block.size())) << port->lastErrorText();
  device.join();
  EXPECT_EQ(received, std::string(block.begin(), block.end()));
}

// A device that takes no more bytes (flow control holding) fails the write
// after 5 s without progress, on the engine's clock; each byte it does take
// starts the 5 s again.
TEST_F(PtyPort, AWriteWithoutProgressFor5sFailsAndProgressRestartsTheBound) {
  kvtest::ScopedVirtualClock clock;
  auto port = openRawPort();
  ASSERT_TRUE(port);
  const std::vector<uint8_t> block = pattern(1024 * 1024);
  auto writing =
      std::async(std::launch::async, [&] { return port->write(block.data(), block.size()); });
  // Should a check below fail and return early, the writer still ends (its
  // bound runs out) before the future waits for it, instead of hanging the run.
  struct Unblock {
    kvtest::ScopedVirtualClock& clock;
    ~Unblock() { clock->advance(std::chrono::hours(1)); }
  } unblock{clock};
  awaitStalledWriter();
  clock->advance(4900ms);
  EXPECT_EQ(writing.wait_for(300ms), std::future_status::timeout);

  EXPECT_FALSE(receiveOnDevice(1, 1s).empty());
  awaitStalledWriter();
  clock->advance(4900ms);  // 9.8 s in all, but 4.9 s since the last progress
  EXPECT_EQ(writing.wait_for(300ms), std::future_status::timeout);

  // At once in real time: the bound is the engine's clock, not the system's.
  clock->advance(200ms);
  ASSERT_EQ(writing.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(writing.get());
  EXPECT_EQ(port->lastError(), PortError::Io);
  EXPECT_NE(port->lastErrorText().find("no room to send for 5 s"), std::string::npos)
      << port->lastErrorText();
}

}  // namespace
}  // namespace kv
