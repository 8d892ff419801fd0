#pragma once
// The serial devices offered beside the COM names, each by a name that stays
// when the adapter is plugged in again (/dev/serial/by-id/...). Windows names
// its adapters COMn already and offers none here. One source per platform
// (device_ports_posix.cpp, device_ports_win32.cpp).

#include <string>
#include <vector>

#include "platform/serial_devices.h"

namespace kv {

struct DevicePort {
  // What the port is opened by: its by-id link, else its by-path link, else
  // the device node.
  std::string name;
  SerialDevice device;
  // What the device is, so that it is found again after re-plugging or after
  // the system gave it another node: its serial number with the adapter's
  // interface, else its by-path link (one socket), else the node.
  std::string identity;
};

// Every serial device with hardware behind it, sorted by name; none on Windows.
std::vector<DevicePort> listDevicePorts(const DeviceSources& sources = deviceSources());

}  // namespace kv
