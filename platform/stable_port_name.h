#pragma once
// The name of a serial device that stays true longest: another user, another
// machine, another USB socket or another plug-in order of the adapters.

#include <string>
#include <vector>

#include "platform/serial_devices.h"

namespace kv {

// Which kind of name it is, from the most lasting to the least.
enum class StableNameKind {
  Selector,    // usb:VID:PID:SERIAL: the adapter itself, in any socket of any machine
  ById,        // /dev/serial/by-id/...: the adapter, on a machine with udev's links
  ByPath,      // /dev/serial/by-path/...: whatever is plugged into that socket
  DevicePath,  // /dev/ttyS0, COM3 on Windows: the node the system gave it
};

struct StableName {
  std::string name;
  StableNameKind kind = StableNameKind::DevicePath;
};

// The name of `device`: its selector usb:VID:PID:SERIAL when the adapter has
// USB ids and a serial number and that selector picks it alone among
// `devices` (the machine's serial devices), else its first by-id link, else
// its by-path link, else its device path.
StableName stablePortName(const SerialDevice& device, const std::vector<SerialDevice>& devices);

// The same without a selector: its first by-id link, its by-path link, its node.
std::string linkOrDevicePath(const SerialDevice& device);

}  // namespace kv
