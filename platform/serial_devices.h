#pragma once
// The serial ports of this machine: the devices with hardware behind them, and
// which of the names COM1 to COM256 lead to one. One source per platform
// (serial_devices_posix.cpp, serial_devices_win32.cpp).

#include <optional>
#include <string>
#include <vector>

namespace kv {

struct SerialDevice {
  std::string devicePath;  // /dev/ttyUSB0; COM3 on Windows
  std::string driver;      // ftdi_sio, cdc_acm, serial8250 ...; the device object on Windows
  std::string usbId;       // "0403:6001"; empty for a device not on USB
  std::string manufacturer;
  std::string product;
  std::string serial;
  std::vector<std::string> byId;  // stable names in /dev/serial/by-id
  // Where the adapter is plugged in: the USB interface's place, "1-1.4:1.0"
  // (bus 1, hub port 1, its port 4; configuration 1, interface 0). On Windows
  // the location the system reports.
  std::string location;
  std::string friendlyName;         // Windows: "USB Serial Port (COM3)"
  std::vector<std::string> byPath;  // and in /dev/serial/by-path
  // How long the adapter holds received bytes before passing them on (ms);
  // -1 where the driver has no such setting.
  int latencyTimerMs = -1;
};

// Whether `a` and `b` are one device: the same USB ids, serial number and
// place; a device without USB identity only by its path.
bool sameDevice(const SerialDevice& a, const SerialDevice& b);
// "USB 0403:6001 serial A50285BI at 1-1.4:1.0", "no USB identity".
std::string identityText(const SerialDevice& device);

// Where the devices are looked up on POSIX; tests point these at a made-up tree.
struct DeviceSources {
  std::string ttyClass = "/sys/class/tty";
  std::string dev = "/dev";
  std::string byId = "/dev/serial/by-id";
  std::string byPath = "/dev/serial/by-path";

  // The same places below `root` ("" is the system's own), for tests that
  // build a small tree of sysfs and /dev/serial.
  static DeviceSources under(const std::string& root);
};

// The sources listExistingPorts() reads when given none: the system's, unless
// a test has set its own.
const DeviceSources& deviceSources();
void setDeviceSources(const DeviceSources& sources);

// Devices that have hardware behind them, sorted by path.
std::vector<SerialDevice> listSerialDevices(const DeviceSources& sources = {});

// What the system knows of the device that `path` (a device path, or a link
// to one; a COM name on Windows) leads to; only the path when it knows nothing.
SerialDevice readSerialDevice(const std::string& path,
                              const DeviceSources& sources = deviceSources());

// The device that the port name `name` (COM1 to COM256) leads to now. On
// POSIX through the port directory's entry, or without one /dev/ttyS<n-1>
// when that is a real UART; none for an entry that leads nowhere. On Windows
// the port the system lists by that name.
std::optional<SerialDevice> portNameDevice(const std::string& name,
                                           const DeviceSources& sources = deviceSources());

// The latency timer above which an acknowledgement per line costs time.
inline constexpr int kSlowLatencyTimerMs = 2;
// The command that lowers the latency timer of `device`; empty when it has none.
std::string latencyAdvice(const SerialDevice& device);

// One of COM1 to COM256 that leads to a port of this machine.
struct ExistingPort {
  int number = 0;           // n of "COMn"
  std::string description;  // what it is, for people: the device and what is known of it
};

// The names that lead somewhere, in numeric order: on POSIX a port directory
// entry whose target exists, or else /dev/ttyS<n-1> when it is a real UART;
// on Windows the COM ports the system lists.
std::vector<ExistingPort> listExistingPorts(const DeviceSources& sources = deviceSources());

// "/dev/ttyUSB0 (FT232R USB UART, FTDI)": the path with what is known of it.
std::string describeDevice(const SerialDevice& device);

}  // namespace kv
