#pragma once
// A port named by what it is rather than by its number: a bench's adapters
// keep their USB ids, serial numbers and places when COM numbers and ttyUSB
// numbers move.
//   usb:VID:PID           usb:VID:PID:SERIAL
//   serial:SERIAL         location:1-1.4 (or 1-1.4:1.0, one interface)

#include <string>
#include <vector>

#include "platform/serial_devices.h"

namespace kv {

// True for a name in one of the forms above (which may still be malformed).
bool isPortSelector(const std::string& name);

struct PortSelection {
  SerialDevice device;  // the one port that matched
  std::string error;    // why none was chosen, naming what was found; empty when one was
  // A well-formed selector that no device matches now: its adapter may be
  // plugged in later.
  bool noneMatched = false;
};

// The one device of `devices` that `selector` names. None or several is an
// error, naming the devices found, so that nothing is sent to a guess.
PortSelection selectPort(const std::string& selector, const std::vector<SerialDevice>& devices);

}  // namespace kv
