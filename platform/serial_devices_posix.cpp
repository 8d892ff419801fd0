// Serial devices from sysfs, and which COMn names lead to a port.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "platform/serial_devices.h"
#include "platform/serial_port.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// How far up from a tty's device the USB device's attributes may lie
// (interface, then device).
constexpr int kUsbSearchDepth = 4;

std::string readAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string value;
  std::getline(in, value);
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) {
    value.pop_back();
  }
  return value;
}

void readUsbAttributes(const fs::path& device, SerialDevice& out) {
  std::error_code error;
  fs::path dir = fs::canonical(device, error);
  for (int level = 0; !error && level < kUsbSearchDepth && dir.has_relative_path(); ++level) {
    if (fs::exists(dir / "idVendor", error)) {
      out.usbId = readAttribute(dir / "idVendor") + ":" + readAttribute(dir / "idProduct");
      out.manufacturer = readAttribute(dir / "manufacturer");
      out.product = readAttribute(dir / "product");
      out.serial = readAttribute(dir / "serial");
      return;
    }
    dir = dir.parent_path();
  }
}

// The by-id links that lead to `devicePath`.
std::vector<std::string> stableNames(const std::string& byIdDir, const std::string& devicePath) {
  std::vector<std::string> names;
  std::error_code error;
  const fs::path device = fs::weakly_canonical(devicePath, error);
  for (const auto& entry : fs::directory_iterator(byIdDir, error)) {
    std::error_code linkError;
    if (fs::weakly_canonical(entry.path(), linkError) == device && !linkError) {
      names.push_back(entry.path().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A tty whose UART type reads 0 is a placeholder the driver made for a port
// that may not exist (the 8250 driver's ttyS4 to ttyS31, for instance).
bool isPlaceholder(const fs::path& ttyDir) {
  return readAttribute(ttyDir / "type") == "0";
}

}  // namespace

std::vector<SerialDevice> listSerialDevices(const DeviceSources& sources) {
  std::vector<SerialDevice> devices;
  std::error_code error;
  for (const auto& tty : fs::directory_iterator(sources.ttyClass, error)) {
    std::error_code entryError;
    const fs::path device = tty.path() / "device";
    if (!fs::exists(device, entryError) || isPlaceholder(tty.path())) {
      continue;  // virtual terminals and pseudo-terminals have no device
    }
    SerialDevice info;
    info.devicePath = sources.dev + "/" + tty.path().filename().string();
    const fs::path driver = fs::read_symlink(device / "driver", entryError);
    if (!entryError) {
      info.driver = driver.filename().string();
    }
    readUsbAttributes(device, info);
    info.byId = stableNames(sources.byId, info.devicePath);
    devices.push_back(std::move(info));
  }
  std::sort(devices.begin(), devices.end(), [](const SerialDevice& a, const SerialDevice& b) {
    return a.devicePath < b.devicePath;
  });
  return devices;
}

namespace {

// A port directory entry: whatever it leads to, when that exists.
std::optional<std::string> mappedPort(const std::vector<SerialDevice>& devices,
                                      const std::string& entry) {
  std::error_code error;
  const fs::path target = fs::canonical(entry, error);
  if (error) {
    return std::nullopt;
  }
  for (const SerialDevice& device : devices) {
    std::error_code deviceError;
    if (fs::weakly_canonical(device.devicePath, deviceError) == target && !deviceError) {
      return describeDevice(device);
    }
  }
  return target.string();
}

// /dev/ttyS<n>: only when sysfs shows a real UART behind it and the node is there.
std::optional<std::string> uartPort(const std::vector<SerialDevice>& devices,
                                    const std::string& path) {
  std::error_code error;
  for (const SerialDevice& device : devices) {
    if (device.devicePath == path && fs::exists(path, error)) {
      return describeDevice(device);
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<ExistingPort> listExistingPorts(const DeviceSources& sources) {
  const std::vector<SerialDevice> devices = listSerialDevices(sources);
  std::vector<ExistingPort> ports;
  for (int n = 1; n <= kPortNameCount; ++n) {
    const std::string uart = "ttyS" + std::to_string(n - 1);
    const std::string resolved = resolvePortName("COM" + std::to_string(n));
    // Without a port directory entry the name stands for the ttyS device.
    const std::optional<std::string> description = resolved == "/dev/" + uart
                                                       ? uartPort(devices, sources.dev + "/" + uart)
                                                       : mappedPort(devices, resolved);
    if (description) {
      ports.push_back({n, *description});
    }
  }
  return ports;
}

}  // namespace kv
