#include <windows.h>

#include <string>
#include <vector>

#include "list_ports.h"
#include "win32_text.h"

namespace kvcli {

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
    device.devicePath = kv::narrow(name);
    if (::QueryDosDeviceW(name.c_str(), target, 512) != 0) {
      device.driver = kv::narrow(target);
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

// Windows names its ports itself: there is no port directory.
std::vector<PortMapping> listPortMappings() {
  return {};
}

std::string mappingHint() {
  return {};
}

}  // namespace kvcli
