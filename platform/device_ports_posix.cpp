// Serial devices by their stable names, from sysfs and /dev/serial.

#include <algorithm>

#include "platform/device_ports.h"
#include "platform/stable_port_name.h"

namespace kv {

namespace {

// "1.0" of "1-1.4:1.0": which port of an adapter with several, the same in
// every socket.
std::string interfaceOf(const std::string& location) {
  const size_t colon = location.rfind(':');
  return colon == std::string::npos ? std::string() : location.substr(colon + 1);
}

std::string deviceIdentity(const SerialDevice& device) {
  if (!device.serial.empty()) {
    // Two ports of one adapter share its serial number; the interface tells
    // them apart.
    return "serial:" + device.serial + "@" + interfaceOf(device.location);
  }
  return device.byPath.empty() ? device.devicePath : device.byPath.front();
}

}  // namespace

std::vector<DevicePort> listDevicePorts(const DeviceSources& sources) {
  std::vector<DevicePort> ports;
  for (SerialDevice& device : listSerialDevices(sources)) {
    DevicePort port{linkOrDevicePath(device), {}, deviceIdentity(device)};
    port.device = std::move(device);
    ports.push_back(std::move(port));
  }
  std::sort(ports.begin(), ports.end(),
            [](const DevicePort& a, const DevicePort& b) { return a.name < b.name; });
  return ports;
}

}  // namespace kv
