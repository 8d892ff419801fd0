// The COM ports of this machine, from every list the system keeps.

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_identity_win32.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"
#include "platform/system_ports_win32.h"
#include "platform/win32_text.h"

namespace kv {

namespace {

bool sameName(const std::string& a, const std::string& b) {
  return ::CompareStringOrdinal(widen(a).c_str(), -1, widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Adds `found` to `devices`, or what it knows to the entry of its name.
void join(std::vector<SerialDevice>& devices, const SerialDevice& found) {
  const auto same = std::find_if(devices.begin(), devices.end(), [&](const SerialDevice& device) {
    return sameName(device.devicePath, found.devicePath);
  });
  if (same == devices.end()) {
    devices.push_back(found);
  } else if (same->driver.empty()) {
    same->driver = found.driver;
  }
}

}  // namespace

// No list has every port: SetupAPI lacks ports whose driver is not of the
// Ports class (modems on USB) and everything under Wine; the object manager
// lacks ports that Wine maps later; SERIALCOMM lacks ports of drivers that
// never write it. What SetupAPI knows of a port comes first.
std::vector<SerialDevice> listSerialDevices(const DeviceSources& /*sources*/) {
  std::vector<SerialDevice> devices = portsFromSetupApi();
  for (const auto& list : {portsFromSerialComm(), portsFromDosDevices(), portsOfWinePrefix()}) {
    for (const SerialDevice& found : list) {
      join(devices, found);
    }
  }
  std::sort(devices.begin(), devices.end(), [](const SerialDevice& a, const SerialDevice& b) {
    return comPortNumber(a.devicePath) < comPortNumber(b.devicePath);
  });
  return devices;
}

namespace {

std::optional<SerialDevice> listedPort(const std::string& name, const DeviceSources& sources) {
  for (SerialDevice& device : listSerialDevices(sources)) {
    if (sameName(device.devicePath, name)) {
      return device;
    }
  }
  return std::nullopt;
}

}  // namespace

SerialDevice readSerialDevice(const std::string& path, const DeviceSources& sources) {
  // The port COM3 also goes by its device name, \\.\COM3.
  const std::string name = path.rfind("\\\\.\\", 0) == 0 ? path.substr(4) : path;
  if (std::optional<SerialDevice> device = listedPort(name, sources)) {
    return *device;
  }
  SerialDevice unknown;
  unknown.devicePath = path;
  return unknown;
}

// COMn is the system's own name: it leads to the port the system lists by it.
std::optional<SerialDevice> portNameDevice(const std::string& name, const DeviceSources& sources) {
  return comPortNumber(name) == 0 ? std::nullopt : listedPort(name, sources);
}

// The adapters' latency timer is a driver setting in the Device Manager,
// which this program does not read on Windows.
std::string latencyAdvice(const SerialDevice& /*device*/) {
  return {};
}

std::vector<ExistingPort> listExistingPorts(const DeviceSources& sources) {
  std::vector<ExistingPort> ports;
  for (const SerialDevice& device : listSerialDevices(sources)) {
    if (const int number = comPortNumber(device.devicePath); number != 0) {
      // The name is the entry's own text already: the note is the friendly
      // name where SetupAPI has one, else the device object.
      const std::string& note = !device.friendlyName.empty() ? device.friendlyName : device.driver;
      ports.push_back({number, note.empty() ? device.devicePath : note});
    }
  }
  std::sort(ports.begin(), ports.end(),
            [](const ExistingPort& a, const ExistingPort& b) { return a.number < b.number; });
  return ports;
}

}  // namespace kv
