#pragma once
// The lists of COM ports that Windows keeps besides SetupAPI's, and the ports
// of a Wine prefix (Windows only). Each of them misses ports that another
// has: serial_devices_win32.cpp joins them.

#include <vector>

#include "platform/serial_devices.h"

namespace kv {

// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, read anew on each call: every port a
// serial driver has started, modems on USB included, with its device object.
std::vector<SerialDevice> portsFromSerialComm();

// The COM names the object manager knows (QueryDosDevice), with their objects.
std::vector<SerialDevice> portsFromDosDevices();

// Under Wine: the prefix's dosdevices\comN entries that lead to a device.
// Wine lists only the ports it found when its server started, yet opens an
// entry made at any time (a link to an adapter or a pseudo-terminal). Empty
// on Windows.
std::vector<SerialDevice> portsOfWinePrefix();

}  // namespace kv
