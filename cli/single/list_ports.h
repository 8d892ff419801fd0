#pragma once
// --list-ports: the serial devices of this machine with what the system knows
// about them, and the COMn names that the port directory maps.

#include <string>
#include <vector>

#include "platform/port_mappings.h"
#include "platform/serial_devices.h"

namespace kvcli {

using kv::DeviceSources;
using kv::listPortMappings;
using kv::listSerialDevices;
using kv::mappingHint;
using kv::PortMapping;
using kv::SerialDevice;

std::string formatPortList(const std::vector<SerialDevice>& devices,
                           const std::vector<PortMapping>& mappings, const std::string& hint);
// The same as one JSON object: {"ports":[{device, names, driver, vendorId,
// productId, serialNumber, manufacturer, product, location, friendlyName,
// byId, byPath, latencyTimerMs}], "portNames":[{name, entry, target}]}.
std::string formatPortListJson(const std::vector<SerialDevice>& devices,
                               const std::vector<PortMapping>& mappings);

}  // namespace kvcli
