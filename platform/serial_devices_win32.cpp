// The COM ports that the system names, as QueryDosDevice lists them.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/serial_devices.h"
#include "platform/serial_port.h"
#include "platform/win32_text.h"

namespace kv {

// The COM ports the system knows by name, with the device each stands for.
std::vector<SerialDevice> listSerialDevices(const DeviceSources& /*sources*/) {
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

std::vector<ExistingPort> listExistingPorts(const DeviceSources& sources) {
  std::vector<ExistingPort> ports;
  for (const SerialDevice& device : listSerialDevices(sources)) {
    if (const int number = comPortNumber(device.devicePath); number != 0) {
      // The name is the entry's own text already: the note is the device object.
      ports.push_back({number, device.driver.empty() ? device.devicePath : device.driver});
    }
  }
  std::sort(ports.begin(), ports.end(),
            [](const ExistingPort& a, const ExistingPort& b) { return a.number < b.number; });
  return ports;
}

}  // namespace kv
