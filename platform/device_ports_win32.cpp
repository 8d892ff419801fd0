// Windows gives every serial adapter a COM name, and the window lists those.

#include "platform/device_ports.h"

namespace kv {

std::vector<DevicePort> listDevicePorts(const DeviceSources& /*sources*/) {
  return {};
}

}  // namespace kv
