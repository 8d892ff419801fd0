#include "platform/serial_devices.h"

namespace kv {

namespace {

DeviceSources& sourcesInUse() {
  static DeviceSources sources;
  return sources;
}

}  // namespace

const DeviceSources& deviceSources() {
  return sourcesInUse();
}

void setDeviceSources(const DeviceSources& sources) {
  sourcesInUse() = sources;
}

std::string describeDevice(const SerialDevice& device) {
  std::string known;
  for (const std::string* part : {&device.product, &device.manufacturer}) {
    if (!part->empty()) {
      known += (known.empty() ? "" : ", ") + *part;
    }
  }
  if (known.empty()) {
    known = device.driver;
  }
  return known.empty() ? device.devicePath : device.devicePath + " (" + known + ")";
}

}  // namespace kv
