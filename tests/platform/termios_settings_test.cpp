// The line settings against termios flags, on plain records: a pseudo-terminal
// would force 8 bits without parity and hide a wrong mapping.

#include "platform/termios_settings.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// CSIZE covers the whole size field, so a comparison under this mask also shows leftover size
// bits.
constexpr tcflag_t kLineFlags = CSIZE | PARENB | PARODD | CSTOPB;

// A record with every line flag set and an odd speed, so that a flag left
// standing or a speed not set shows.
termios dirtyRecord() {
  termios tio{};
  tio.c_cflag = kLineFlags | CLOCAL | CREAD;
  cfsetispeed(&tio, B300);
  cfsetospeed(&tio, B300);
  return tio;
}

// Starting from the dirty record, 9600 baud with 7 bits, even parity and two stop bits must give
// CS7 | PARENB | CSTOPB: PARODD was set before and has to be cleared, not just left unset. The
// result is then read back, which holds both directions to the same table.
TEST(TermiosSettings, LineSettingsMapBothWays) {
  const struct {
    LineSettings line;
    speed_t speed;
    tcflag_t flags;
  } cases[] = {
      {{115200, 8, kParityNone, kStopBitsOne}, B115200, CS8},
      {{9600, 7, kParityEven, kStopBitsTwo}, B9600, CS7 | PARENB | CSTOPB},
      {{19200, 8, kParityOdd, kStopBitsOne}, B19200, CS8 | PARENB | PARODD},
      {{57600, 5, kParityNone, kStopBitsTwo}, B57600, CS5 | CSTOPB},
      {{1200, 6, kParityEven, kStopBitsOne}, B1200, CS6 | PARENB},
      {{230400, 8, kParityNone, kStopBitsOne}, B230400, CS8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.baudRate);
    termios tio = dirtyRecord();
    std::string why;
    ASSERT_TRUE(toTermios(c.line, tio, why)) << why;
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
    EXPECT_EQ(cfgetispeed(&tio), c.speed);
    EXPECT_EQ(tio.c_cflag & kLineFlags, c.flags);
    // These two flags lie outside the line settings and must survive the conversion.
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    const LineSettings back = fromTermios(tio);
    EXPECT_EQ(back.baudRate, c.line.baudRate);
    EXPECT_EQ(back.byteSize, c.line.byteSize);
    EXPECT_EQ(back.parity, c.line.parity);
    EXPECT_EQ(back.stopBits, c.line.stopBits);
  }
}

// A refusal has to leave the control flags and the output speed as they were, and the message has
// to name the rejected value. Enumerated values appear as their raw number, so one and a half stop
// bits reads as "stop bits 1".
TEST(TermiosSettings, ValuesTermiosCannotExpressAreRefusedUntouched) {
  const struct {
    LineSettings line;
    const char* named;
  } cases[] = {
      {{12345, 8, kParityNone, kStopBitsOne}, "baud rate 12345"},
      {{0, 8, kParityNone, kStopBitsOne}, "baud rate 0"},
      {{115200, 4, kParityNone, kStopBitsOne}, "byte size 4"},
      {{115200, 9, kParityNone, kStopBitsOne}, "byte size 9"},
      {{115200, 8, kParityMark, kStopBitsOne}, "parity 3"},            // mark
      {{115200, 8, kParitySpace, kStopBitsOne}, "parity 4"},           // space
      {{115200, 8, kParityNone, kStopBitsOneAndHalf}, "stop bits 1"},  // 1.5
  };
  for (const auto& c : cases) {
    termios tio = dirtyRecord();
    std::string why;
    EXPECT_FALSE(toTermios(c.line, tio, why)) << c.named;
    EXPECT_NE(why.find(c.named), std::string::npos) << why;
    EXPECT_EQ(tio.c_cflag, dirtyRecord().c_cflag);
    EXPECT_EQ(cfgetospeed(&tio), B300);
  }
}

// B0 is not a data rate, so it reads as 0, a value that toTermios() refuses in the other
// direction.
TEST(TermiosSettings, UnknownSpeedReadsAsZero) {
  termios tio = dirtyRecord();
  cfsetospeed(&tio, B0);
  EXPECT_EQ(fromTermios(tio).baudRate, 0u);
}

}  // namespace
}  // namespace kv
