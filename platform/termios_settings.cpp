// The line settings on termios: speeds by table (the B-constants are not
// numbers everywhere), sizes, parity and stop bits by flag.

#include "platform/termios_settings.h"

#include <algorithm>
#include <iterator>

namespace kv {
namespace {

struct BaudEntry {
  uint32_t rate;
  speed_t speed;
};

// Both directions search this table, toTermios by rate and fromTermios by speed. B460800 guards
// two entries, so without that macro 921600 is refused as well.
constexpr BaudEntry kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800}, {921600, B921600},
#endif
};

// Indexed by byte size minus 5, so the order matters: 8 data bits give index 3, CS8.
constexpr tcflag_t kByteSizes[] = {CS5, CS6, CS7, CS8};  // 5 to 8 data bits

// The flags for `parity`; false for mark and space, which termios lacks, and
// for a number that names no parity.
bool parityFlags(Parity parity, tcflag_t& flags) {
  switch (parity) {
    case kParityNone:
      flags = 0;
      return true;
    case kParityOdd:
      flags = PARENB | PARODD;
      return true;
    case kParityEven:
      flags = PARENB;
      return true;
    case kParityMark:
    case kParitySpace:
      break;
  }
  return false;
}

// The flags for `stopBits`; false for 1.5, which termios lacks.
bool stopBitFlags(StopBits stopBits, tcflag_t& flags) {
  switch (stopBits) {
    case kStopBitsOne:
      flags = 0;
      return true;
    case kStopBitsTwo:
      flags = CSTOPB;
      return true;
    case kStopBitsOneAndHalf:
      break;
  }
  return false;
}

}  // namespace

// Every check runs before the first change to tio, which is what keeps it untouched on a refusal.
// Only speed, size, parity and stop bits are written; the other flags stay as the caller had them.
bool toTermios(const LineSettings& line, termios& tio, std::string& why) {
  const auto* baud = std::find_if(std::begin(kBaudRates), std::end(kBaudRates),
                                  [&](const BaudEntry& e) { return e.rate == line.baudRate; });
  if (baud == std::end(kBaudRates)) {
    why = "unsupported baud rate " + std::to_string(line.baudRate);
    return false;
  }
  if (line.byteSize < 5 || line.byteSize > 8) {
    why = "unsupported byte size " + std::to_string(line.byteSize);
    return false;
  }
  tcflag_t parity = 0;
  if (!parityFlags(line.parity, parity)) {
    why = "unsupported parity " + std::to_string(line.parity);
    return false;
  }
  tcflag_t stopBits = 0;
  if (!stopBitFlags(line.stopBits, stopBits)) {
    why = "unsupported stop bits " + std::to_string(line.stopBits);
    return false;
  }
  cfsetispeed(&tio, baud->speed);
  cfsetospeed(&tio, baud->speed);
  // The old fields must be cleared first. CSIZE is a mask of several bits, so a new size ORed onto
  // an old one would mix the two; and no parity or one stop bit adds no flag, so only this step
  // can turn PARENB or CSTOPB off.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  tio.c_cflag |= kByteSizes[line.byteSize - 5];
  tio.c_cflag |= parity | stopBits;
  return true;
}

LineSettings fromTermios(const termios& tio) {
  LineSettings line;
  // Only the output speed is read, as toTermios sets both directions alike. Without a match in the
  // table baudRate keeps its initial value.
  const speed_t speed = cfgetospeed(&tio);
  for (const BaudEntry& entry : kBaudRates) {
    if (entry.speed == speed) {
      line.baudRate = entry.rate;
    }
  }
  // The masked field is compared as a whole: a size constant may be zero, as CS5 commonly is, and
  // a bit test would miss it.
  const tcflag_t size = tio.c_cflag & CSIZE;
  for (size_t i = 0; i < std::size(kByteSizes); ++i) {
    if (kByteSizes[i] == size) {
      line.byteSize = static_cast<uint8_t>(5 + i);
    }
  }
  // PARODD counts only together with PARENB; set on its own it reads as no parity.
  line.parity = !(tio.c_cflag & PARENB)  ? kParityNone
                : (tio.c_cflag & PARODD) ? kParityOdd
                                         : kParityEven;
  line.stopBits = (tio.c_cflag & CSTOPB) ? kStopBitsTwo : kStopBitsOne;
  return line;
}

}  // namespace kv
