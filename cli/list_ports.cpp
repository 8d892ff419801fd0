#include "cli/list_ports.h"

namespace kvcli {

namespace {

std::string describe(const SerialDevice& device) {
  std::string line = "  " + device.devicePath;
  const auto add = [&line](const std::string& label, const std::string& value) {
    if (!value.empty()) {
      line += "  " + label + value;
    }
  };
  add("driver ", device.driver);
  add("USB ", device.usbId);
  add("", device.manufacturer);
  add("", device.product);
  add("serial ", device.serial);
  line += "\n";
  for (const std::string& name : device.byId) {
    line += "      " + name + "\n";
  }
  return line;
}

}  // namespace

std::string formatPortList(const std::vector<SerialDevice>& devices,
                           const std::vector<PortMapping>& mappings, const std::string& hint) {
  std::string text = "Serial devices:\n";
  if (devices.empty()) {
    text += "  none found\n";
  }
  for (const SerialDevice& device : devices) {
    text += describe(device);
  }
  if (mappings.empty() && hint.empty()) {
    return text;
  }
  text += "\nPort names (COMn entries of the port directory):\n";
  if (mappings.empty()) {
    text += hint;
  }
  for (const PortMapping& mapping : mappings) {
    text += "  " + mapping.name + "  " + mapping.entry + " -> " +
            (mapping.target.empty() ? "(leads nowhere)" : mapping.target) + "\n";
  }
  return text;
}

}  // namespace kvcli
