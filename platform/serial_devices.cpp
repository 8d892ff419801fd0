/*
 * Keeps the process-wide device sources, compares devices and puts them into words.
 * readSerialDevice() and listExistingPorts() evaluate deviceSources() at each call that names no
 * sources, so setDeviceSources() steers only later calls. listSerialDevices() defaults to the
 * built-in paths instead.
 */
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

DeviceSources DeviceSources::under(const std::string& root) {
  DeviceSources sources;
  for (std::string* place : {&sources.ttyClass, &sources.dev, &sources.byId, &sources.byPath}) {
    *place = root + *place;
  }
  return sources;
}

bool sameDevice(const SerialDevice& a, const SerialDevice& b) {
  // The path is left out for USB devices, so an adapter that moves from ttyUSB0 to ttyUSB1 still
  // matches. With just one usbId empty, the last comparison returns false.
  if (a.usbId.empty() && b.usbId.empty()) {
    return a.devicePath == b.devicePath;
  }
  return a.usbId == b.usbId && a.serial == b.serial && a.location == b.location;
}

std::string identityText(const SerialDevice& device) {
  if (device.usbId.empty()) {
    return device.driver.empty() ? "no USB identity" : "no USB identity, driver " + device.driver;
  }
  std::string text = "USB " + device.usbId;
  text += device.serial.empty() ? " without serial number" : " serial " + device.serial;
  if (!device.location.empty()) {
    text += " at " + device.location;
  }
  return text;
}

std::string describeDevice(const SerialDevice& device) {
  std::string known;
  for (const std::string* part : {&device.product, &device.manufacturer}) {
    if (!part->empty()) {
      known += (known.empty() ? "" : ", ") + *part;
    }
  }
  // The driver stands in only when product and manufacturer are both empty.
  if (known.empty()) {
    known = device.driver;
  }
  return known.empty() ? device.devicePath : device.devicePath + " (" + known + ")";
}

}  // namespace kv
