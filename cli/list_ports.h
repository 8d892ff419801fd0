#pragma once
// --list-ports: the serial devices of this machine with what the system knows
// about them, and the COMn names that the port directory maps.

#include <string>
#include <vector>

namespace kvcli {

struct SerialDevice {
  std::string devicePath;  // /dev/ttyUSB0
  std::string driver;      // ftdi_sio, cdc_acm, serial8250 ...
  std::string usbId;       // "0403:6001"; empty for a device not on USB
  std::string manufacturer;
  std::string product;
  std::string serial;
  std::vector<std::string> byId;  // stable names in /dev/serial/by-id
};

struct PortMapping {
  std::string name;    // COM3
  std::string entry;   // the port directory's entry
  std::string target;  // where the entry leads; empty when it leads nowhere
};

// Where the devices are looked up; tests point these at a made-up tree.
struct DeviceSources {
  std::string ttyClass = "/sys/class/tty";
  std::string dev = "/dev";
  std::string byId = "/dev/serial/by-id";
};

// Devices that have hardware behind them, sorted by path.
std::vector<SerialDevice> listSerialDevices(const DeviceSources& sources = {});
// COM1 to COM256 as far as the port directory names them.
std::vector<PortMapping> listPortMappings();

// How to map a port, for a machine without any mapping; empty where the
// system names its ports itself.
std::string mappingHint();
// The same for the port directory `directory` (empty: there is none). POSIX only.
std::string mappingHint(const std::string& directory);

std::string formatPortList(const std::vector<SerialDevice>& devices,
                           const std::vector<PortMapping>& mappings, const std::string& hint);

}  // namespace kvcli
