/*
 * Renders the serial devices and the port name mappings, either as indented text for people or as
 * one line of JSON. Both forms take the lists as given and keep their order. The text leaves out
 * what is not known about a device, while JSON keeps the field and sets it to null.
 */
#include "cli/single/list_ports.h"

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "texts/cli.h"

namespace kvcli {

namespace {

std::string describe(const SerialDevice& device) {
  std::string line = "  " + device.devicePath;
  // Skips an empty value together with its label, so no label stands alone on the line.
  const auto add = [&line](const std::string& label, const std::string& value) {
    if (!value.empty()) {
      line += "  " + label + value;
    }
  };
  add(texts::cli::kDriverLabel, device.driver);
  add(texts::cli::kUsbLabel, device.usbId);
  add("", device.manufacturer);
  add("", device.product);
  add(texts::cli::kSerialLabel, device.serial);
  add(texts::cli::kLocationLabel, device.location);
  add("", device.friendlyName);
  line += "\n";
  for (const auto* names : {&device.byId, &device.byPath}) {
    for (const std::string& name : *names) {
      line += "      " + name + "\n";
    }
  }
  if (device.latencyTimerMs > kv::kSlowLatencyTimerMs) {
    line +=
        "      " + texts::cli::slowLatency(device.latencyTimerMs, kv::latencyAdvice(device)) + "\n";
  }
  return line;
}

}  // namespace

std::string formatPortList(const std::vector<SerialDevice>& devices,
                           const std::vector<PortMapping>& mappings, const std::string& hint) {
  std::string text = texts::cli::kSerialDevices;
  text += '\n';
  if (devices.empty()) {
    text.append("  ").append(texts::cli::kNoneFound) += '\n';
  }
  for (const SerialDevice& device : devices) {
    text += describe(device);
  }
  // With neither mappings nor a hint, the heading for port names is left out as well.
  if (mappings.empty() && hint.empty()) {
    return text;
  }
  text.append("\n").append(texts::cli::kPortNames) += '\n';
  // The hint is added as it stands, without a line end of its own.
  if (mappings.empty()) {
    text += hint;
  }
  for (const PortMapping& mapping : mappings) {
    text += "  " + mapping.name + "  " + mapping.entry + " -> " +
            (mapping.target.empty() ? texts::cli::kLeadsNowhere : mapping.target) + "\n";
  }
  return text;
}

std::string formatPortListJson(const std::vector<SerialDevice>& devices,
                               const std::vector<PortMapping>& mappings) {
  // In the order the fields are documented.
  using json = nlohmann::ordered_json;
  const auto orNull = [](const std::string& text) { return text.empty() ? json() : json(text); };
  json ports = json::array();
  for (const SerialDevice& device : devices) {
    // "1234:abcd" gives vendorId "1234" and productId "abcd". Without a colon both are null, even
    // when usbId holds some text.
    const size_t colon = device.usbId.find(':');
    json names = json::array();
    for (const PortMapping& mapping : mappings) {
      // The match is left to sameFile instead of comparing the two strings. A mapping without a
      // target is skipped first, and a device can collect several names or none, which gives an
      // empty array.
      if (!mapping.target.empty() && kv::sameFile(mapping.target, device.devicePath)) {
        names.push_back(mapping.name);
      }
    }
    ports.push_back({
        {"device", device.devicePath},
        {"names", names},
        {"driver", orNull(device.driver)},
        {"vendorId", colon == std::string::npos ? json() : json(device.usbId.substr(0, colon))},
        {"productId", colon == std::string::npos ? json() : json(device.usbId.substr(colon + 1))},
        {"serialNumber", orNull(device.serial)},
        {"manufacturer", orNull(device.manufacturer)},
        {"product", orNull(device.product)},
        {"location", orNull(device.location)},
        {"friendlyName", orNull(device.friendlyName)},
        {"byId", device.byId},
        {"byPath", device.byPath},
        {"latencyTimerMs", device.latencyTimerMs < 0 ? json() : json(device.latencyTimerMs)},
    });
  }
  json entries = json::array();
  for (const PortMapping& mapping : mappings) {
    entries.push_back(
        {{"name", mapping.name}, {"entry", mapping.entry}, {"target", orNull(mapping.target)}});
  }
  const json list = {{"ports", ports}, {"portNames", entries}};
  // Device strings may hold bytes that are not valid UTF-8. The replace handler substitutes them,
  // where the default one would throw; -1 keeps the object on one line.
  return list.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace kvcli
