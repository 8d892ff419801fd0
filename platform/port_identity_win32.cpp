// What Windows knows of its COM ports, from SetupAPI: the friendly name, the
// hardware id with the USB vendor and product ids, the serial number (the
// last part of a USB device's instance id) and the location.

#include <windows.h>
// after windows.h, whose types it uses
#include <setupapi.h>

#include <string>
#include <vector>

#include "platform/port_identity_win32.h"
#include "platform/win32_text.h"

namespace kv {

namespace {

// The "Ports (COM & LPT)" device class, as the system defines it.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

std::wstring property(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD which) {
  wchar_t buffer[512] = {};
  if (!::SetupDiGetDeviceRegistryPropertyW(set, &info, which, nullptr,
                                           reinterpret_cast<BYTE*>(buffer),
                                           sizeof buffer - sizeof(wchar_t), nullptr)) {
    return {};
  }
  return buffer;  // of a list (the hardware ids), the first
}

std::wstring portName(HDEVINFO set, SP_DEVINFO_DATA& info) {
  HKEY key = ::SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) {
    return {};
  }
  wchar_t name[64] = {};
  DWORD size = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  const LONG status =
      ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ ? name : std::wstring();
}

// "0403" after "VID_" in "USB\VID_0403&PID_6001&REV_0600" (or "VID_0403+PID_6001").
std::string idAfter(const std::string& text, const std::string& tag) {
  const size_t at = text.find(tag);
  return at == std::string::npos || text.size() < at + tag.size() + 4
             ? std::string()
             : text.substr(at + tag.size(), 4);
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// USB\VID_0403&PID_6001\A50285BI: the last part is the device's serial
// number, unless Windows made one up (it then holds '&').
std::string serialFrom(const std::string& instance) {
  const size_t slash = instance.rfind('\\');
  if (instance.rfind("USB\\", 0) != 0 || slash == std::string::npos ||
      instance.find('&', slash) != std::string::npos) {
    return {};
  }
  return instance.substr(slash + 1);
}

SerialDevice deviceFrom(HDEVINFO set, SP_DEVINFO_DATA& info, const std::wstring& name) {
  SerialDevice device;
  device.devicePath = narrow(name);
  device.friendlyName = narrow(property(set, info, SPDRP_FRIENDLYNAME));
  device.manufacturer = narrow(property(set, info, SPDRP_MFG));
  device.product = narrow(property(set, info, SPDRP_DEVICEDESC));
  device.driver = narrow(property(set, info, SPDRP_SERVICE));
  device.location = narrow(property(set, info, SPDRP_LOCATION_INFORMATION));
  const std::string hardwareId = narrow(property(set, info, SPDRP_HARDWAREID));
  const std::string vendor = idAfter(hardwareId, "VID_");
  const std::string product = idAfter(hardwareId, "PID_");
  if (!vendor.empty() && !product.empty()) {
    device.usbId = lower(vendor) + ":" + lower(product);
  }
  wchar_t instance[512] = {};
  if (::SetupDiGetDeviceInstanceIdW(set, &info, instance, 511, nullptr)) {
    device.serial = serialFrom(narrow(instance));
  }
  return device;
}

}  // namespace

std::vector<SerialDevice> portsFromSetupApi() {
  std::vector<SerialDevice> devices;
  HDEVINFO set = ::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) {
    return devices;
  }
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    const std::wstring name = portName(set, info);
    if (!name.empty()) {
      devices.push_back(deviceFrom(set, info, name));
    }
  }
  ::SetupDiDestroyDeviceInfoList(set);
  return devices;
}

}  // namespace kv
