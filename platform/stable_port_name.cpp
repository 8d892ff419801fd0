#include "platform/stable_port_name.h"

#include "platform/port_selector.h"

namespace kv {

namespace {

// Whether `selector` would pick `device` and nothing else: two adapters made
// with the same serial number (clones do) share their selector.
bool selectsOnly(const std::string& selector, const SerialDevice& device,
                 const std::vector<SerialDevice>& devices) {
  const PortSelection selection = selectPort(selector, devices);
  return selection.error.empty() && selection.device.devicePath == device.devicePath;
}

// The links udev makes, else the node.
StableName linkedName(const SerialDevice& device) {
  if (!device.byId.empty()) {
    return {device.byId.front(), StableNameKind::ById};
  }
  if (!device.byPath.empty()) {
    return {device.byPath.front(), StableNameKind::ByPath};
  }
  return {device.devicePath, StableNameKind::DevicePath};
}

}  // namespace

StableName stablePortName(const SerialDevice& device, const std::vector<SerialDevice>& devices) {
  if (!device.usbId.empty() && !device.serial.empty()) {
    const std::string selector = "usb:" + device.usbId + ":" + device.serial;
    if (selectsOnly(selector, device, devices)) {
      return {selector, StableNameKind::Selector};
    }
  }
  return linkedName(device);
}

std::string linkOrDevicePath(const SerialDevice& device) {
  return linkedName(device).name;
}

}  // namespace kv
