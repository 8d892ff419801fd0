#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "list_ports.h"
#include "serial_port.h"

namespace kvcli {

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

// The directory as a shell takes it, for commands the user may paste.
std::string shellQuoted(const std::string& text) {
  if (text.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
      std::string::npos) {
    return text;
  }
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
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

std::vector<PortMapping> listPortMappings() {
  std::vector<PortMapping> mappings;
  for (int n = 1; n <= 256; ++n) {
    const std::string name = "COM" + std::to_string(n);
    const std::string resolved = kv::resolvePortName(name);
    // Without an entry a name falls back to the ttyS device.
    if (resolved.empty() || resolved == "/dev/ttyS" + std::to_string(n - 1)) {
      continue;
    }
    std::error_code error;
    const fs::path target = fs::canonical(resolved, error);
    mappings.push_back({name, resolved, error ? std::string() : target.string()});
  }
  return mappings;
}

std::string mappingHint() {
  return mappingHint(kv::portDirectory());
}

std::string mappingHint(const std::string& directory) {
  const std::string head = "  none; other COMn names stand for /dev/ttyS<n-1>.";
  if (directory.empty()) {
    return head +
           " Without a home directory, set KVUPLOADER_PORTS to a directory\n"
           "  for the COMn entries.\n";
  }
  const std::string quoted = shellQuoted(directory);
  return head + " To map one:\n    mkdir -p " + quoted +
         "\n    ln -s /dev/serial/by-id/<adapter> " + quoted + "/COM3\n";
}

}  // namespace kvcli
