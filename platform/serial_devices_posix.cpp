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

// The USB device's attributes lie a level or two above the tty's device; the
// folder just below it is the interface, whose name is the adapter's place
// ("1-1.4:1.0").
void readUsbAttributes(const fs::path& device, SerialDevice& out) {
  std::error_code error;
  fs::path dir = fs::canonical(device, error);
  fs::path below;
  for (int level = 0; !error && level < kUsbSearchDepth && dir.has_relative_path(); ++level) {
    if (fs::exists(dir / "idVendor", error)) {
      out.usbId = readAttribute(dir / "idVendor") + ":" + readAttribute(dir / "idProduct");
      out.manufacturer = readAttribute(dir / "manufacturer");
      out.product = readAttribute(dir / "product");
      out.serial = readAttribute(dir / "serial");
      out.location = (below.empty() ? dir : below).filename().string();
      return;
    }
    below = dir;
    dir = dir.parent_path();
  }
}

// The adapter's latency timer, which USB serial drivers such as ftdi_sio
// keep beside the port's device.
int latencyTimer(const fs::path& device) {
  const std::string text = readAttribute(device / "latency_timer");
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 6) {
    return -1;
  }
  return std::stoi(text);
}

// The links in `linkDir` that lead to `devicePath`.
std::vector<std::string> stableNames(const std::string& linkDir, const std::string& devicePath) {
  std::vector<std::string> names;
  std::error_code error;
  const fs::path device = fs::weakly_canonical(devicePath, error);
  for (const auto& entry : fs::directory_iterator(linkDir, error)) {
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

// What sysfs says of the tty `ttyDir`; none for a tty without hardware.
std::optional<SerialDevice> readTty(const fs::path& ttyDir, const DeviceSources& sources) {
  std::error_code error;
  const fs::path device = ttyDir / "device";
  if (!fs::exists(device, error) || isPlaceholder(ttyDir)) {
    return std::nullopt;  // virtual terminals and pseudo-terminals have no device
  }
  SerialDevice info;
  info.devicePath = sources.dev + "/" + ttyDir.filename().string();
  const fs::path driver = fs::read_symlink(device / "driver", error);
  if (!error) {
    info.driver = driver.filename().string();
  }
  readUsbAttributes(device, info);
  info.latencyTimerMs = latencyTimer(device);
  info.byId = stableNames(sources.byId, info.devicePath);
  info.byPath = stableNames(sources.byPath, info.devicePath);
  return info;
}

}  // namespace

std::vector<SerialDevice> listSerialDevices(const DeviceSources& sources) {
  std::vector<SerialDevice> devices;
  std::error_code error;
  for (const auto& tty : fs::directory_iterator(sources.ttyClass, error)) {
    if (std::optional<SerialDevice> info = readTty(tty.path(), sources)) {
      devices.push_back(std::move(*info));
    }
  }
  std::sort(devices.begin(), devices.end(), [](const SerialDevice& a, const SerialDevice& b) {
    return a.devicePath < b.devicePath;
  });
  return devices;
}

SerialDevice readSerialDevice(const std::string& path, const DeviceSources& sources) {
  std::error_code error;
  // Links (by-id, by-path, a port directory entry) lead to the node, whose
  // name is the tty's name in sysfs.
  const fs::path node = fs::canonical(path, error);
  if (!error) {
    if (std::optional<SerialDevice> info =
            readTty(fs::path(sources.ttyClass) / node.filename(), sources)) {
      return *info;
    }
  }
  SerialDevice unknown;
  unknown.devicePath = error ? path : node.string();
  return unknown;
}

std::string latencyAdvice(const SerialDevice& device) {
  if (device.latencyTimerMs < 0) {
    return {};
  }
  const std::string name = fs::path(device.devicePath).filename().string();
  return "echo 1 | sudo tee /sys/bus/usb-serial/devices/" + name + "/latency_timer";
}

std::optional<SerialDevice> portNameDevice(const std::string& name, const DeviceSources& sources) {
  const int number = comPortNumber(name);
  if (number == 0) {
    return std::nullopt;
  }
  const std::string resolved = resolvePortName(name);
  const std::string uart = "ttyS" + std::to_string(number - 1);
  std::error_code error;
  if (resolved == "/dev/" + uart) {
    // Without a port directory entry the name stands for the ttyS device:
    // only when sysfs shows a real UART behind it and the node is there.
    std::optional<SerialDevice> device = readTty(fs::path(sources.ttyClass) / uart, sources);
    return device && fs::exists(device->devicePath, error) ? device : std::nullopt;
  }
  if (!fs::exists(resolved, error)) {
    return std::nullopt;  // an entry that leads nowhere
  }
  return readSerialDevice(resolved, sources);
}

std::vector<ExistingPort> listExistingPorts(const DeviceSources& sources) {
  std::vector<ExistingPort> ports;
  for (int n = 1; n <= kPortNameCount; ++n) {
    if (const std::optional<SerialDevice> device =
            portNameDevice("COM" + std::to_string(n), sources)) {
      ports.push_back({n, describeDevice(*device)});
    }
  }
  return ports;
}

}  // namespace kv
