#pragma once
// --list-ports: the serial devices of this machine with what the system knows
// about them, and the COMn names that the port directory maps.

#include <string>
#include <vector>

#include "platform/serial_devices.h"

namespace kvcli {

using kv::DeviceSources;
using kv::listSerialDevices;
using kv::SerialDevice;

struct PortMapping {
  std::string name;    // COM3
  std::string entry;   // the port directory's entry
  std::string target;  // where the entry leads; empty when it leads nowhere
};

// COM1 to COM256 as far as the port directory names them.
std::vector<PortMapping> listPortMappings();

// How to map a port, for a machine without any mapping; empty where the
// system names its ports itself.
std::string mappingHint();
// The same for the port directory `directory` (empty: there is none). POSIX only.
std::string mappingHint(const std::string& directory);

std::string formatPortList(const std::vector<SerialDevice>& devices,
                           const std::vector<PortMapping>& mappings, const std::string& hint);
// The same as one JSON object: {"ports":[{device, names, driver, vendorId,
// productId, serialNumber, manufacturer, product, location, friendlyName,
// byId, byPath, latencyTimerMs}], "portNames":[{name, entry, target}]}.
std::string formatPortListJson(const std::vector<SerialDevice>& devices,
                               const std::vector<PortMapping>& mappings);

}  // namespace kvcli
