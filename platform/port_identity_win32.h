#pragma once
// The COM ports SetupAPI lists, with what it knows of each (Windows only).

#include <vector>

#include "platform/serial_devices.h"

namespace kv {

std::vector<SerialDevice> portsFromSetupApi();

}  // namespace kv
