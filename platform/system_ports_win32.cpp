#include "platform/system_ports_win32.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "platform/win32_text.h"

namespace kv {

namespace {

// Wine's own exports for its file names; not there on Windows.
using UnixNameOf = char*(CDECL*)(const wchar_t*);
using DosNameOf = wchar_t*(CDECL*)(const char*);

// An export of `module` as the function it is; null where there is none.
template <class Function>
Function exported(HMODULE module, const char* name) {
  // Through the generic function type, which converts to any other.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// The prefix's dosdevices folder as a Windows path ("Z:\home\me\.wine\dosdevices"),
// found from where C:\ lives; empty on Windows.
std::wstring wineDosDevicesFolder() {
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) {
    return {};
  }
  const auto unixNameOf = exported<UnixNameOf>(kernel, "wine_get_unix_file_name");
  const auto dosNameOf = exported<DosNameOf>(kernel, "wine_get_dos_file_name");
  if (unixNameOf == nullptr || dosNameOf == nullptr) {
    return {};
  }
  char* drive = unixNameOf(L"C:\\");  // ".../dosdevices/c:/"
  if (drive == nullptr) {
    return {};
  }
  std::string folder = drive;
  ::HeapFree(::GetProcessHeap(), 0, drive);
  while (!folder.empty() && folder.back() == '/') {
    folder.pop_back();
  }
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    return {};
  }
  folder.resize(slash);
  wchar_t* dos = dosNameOf(folder.c_str());
  if (dos == nullptr) {
    return {};
  }
  std::wstring result = dos;
  ::HeapFree(::GetProcessHeap(), 0, dos);
  return result;
}

// Whether the link `path` leads to something. Wine follows the link, and
// cannot say more of a terminal than that it is there (ERROR_INVALID_PARAMETER);
// a link whose device has gone is not found.
bool leadsSomewhere(const std::wstring& path) {
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return true;
  }
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::vector<SerialDevice> portsFromSerialComm() {
  std::vector<SerialDevice> devices;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return devices;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t object[256] = {};
    DWORD objectLength = 255;
    wchar_t name[64] = {};
    DWORD size = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const LONG status = ::RegEnumValueW(key, i, object, &objectLength, nullptr, &type,
                                        reinterpret_cast<BYTE*>(name), &size);
    if (status == ERROR_MORE_DATA) {
      continue;  // not a port name: too long for one
    }
    if (status != ERROR_SUCCESS) {
      break;
    }
    if (type == REG_SZ && comPortNumber(narrow(name)) != 0) {
      SerialDevice device;
      device.devicePath = narrow(name);
      device.driver = narrow(object);
      devices.push_back(std::move(device));
    }
  }
  ::RegCloseKey(key);
  return devices;
}

std::vector<SerialDevice> portsFromDosDevices() {
  std::vector<wchar_t> names(65536);
  const DWORD length = ::QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
  std::vector<SerialDevice> devices;
  for (DWORD i = 0; i < length && names[i] != L'\0';) {
    const std::wstring name(&names[i]);
    i += static_cast<DWORD>(name.size()) + 1;
    if (comPortNumber(narrow(name)) == 0) {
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

std::vector<SerialDevice> portsOfWinePrefix() {
  std::vector<SerialDevice> devices;
  const std::wstring folder = wineDosDevicesFolder();
  if (folder.empty()) {
    return devices;
  }
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileW((folder + L"\\com*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    return devices;
  }
  do {
    const std::string name = narrow(entry.cFileName);
    const int number = comPortNumber(name);
    if (number == 0 || !leadsSomewhere(folder + L"\\" + entry.cFileName)) {
      continue;
    }
    SerialDevice device;
    device.devicePath = "COM" + std::to_string(number);
    device.driver = "Wine dosdevices\\" + name;
    devices.push_back(std::move(device));
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return devices;
}

}  // namespace kv
