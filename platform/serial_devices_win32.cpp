// The COM ports that the system names, as QueryDosDevice lists them.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/port_identity_win32.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"
#include "platform/win32_text.h"

namespace kv {

namespace {

bool sameName(const std::string& a, const std::string& b) {
  return ::CompareStringOrdinal(widen(a).c_str(), -1, widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The COM ports the system knows by name, with the device each stands for.
std::vector<SerialDevice> dosDevices() {
  std::vector<wchar_t> names(65536);
  const DWORD length = ::QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
  std::vector<SerialDevice> devices;
  for (DWORD i = 0; i < length && names[i] != L'\0';) {
    const std::wstring name(&names[i]);
    i += static_cast<DWORD>(name.size()) + 1;
    if (name.rfind(L"COM", 0) != 0) {
      continue;
    }
    wchar_t target[512] = {};
    SerialDevice device;
    device.devicePath = narrow(name);
    if (::QueryDosDeviceW(name.c_str(), target, 512) != 0) {
      device.driver = narrow(target);
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace

// Every name QueryDosDevice knows (Wine's too), with what SetupAPI knows of
// it where it lists the port.
std::vector<SerialDevice> listSerialDevices(const DeviceSources& /*sources*/) {
  std::vector<SerialDevice> devices = dosDevices();
  const std::vector<SerialDevice> known = portsFromSetupApi();
  for (SerialDevice& device : devices) {
    for (const SerialDevice& entry : known) {
      if (sameName(entry.devicePath, device.devicePath)) {
        const std::string object = device.driver;
        device = entry;
        device.driver = entry.driver.empty() ? object : entry.driver;
      }
    }
  }
  std::sort(devices.begin(), devices.end(), [](const SerialDevice& a, const SerialDevice& b) {
    return comPortNumber(a.devicePath) < comPortNumber(b.devicePath);
  });
  return devices;
}

SerialDevice readSerialDevice(const std::string& path, const DeviceSources& sources) {
  // The port COM3 also goes by its device name, \\.\COM3.
  const std::string name = path.rfind("\\\\.\\", 0) == 0 ? path.substr(4) : path;
  for (SerialDevice& device : listSerialDevices(sources)) {
    if (sameName(device.devicePath, name)) {
      return device;
    }
  }
  SerialDevice unknown;
  unknown.devicePath = path;
  return unknown;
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
