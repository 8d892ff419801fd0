#pragma once
// A made-up sysfs and /dev under a folder, with USB serial adapters plugged in
// where a test says: the tree the platform layer reads through DeviceSources.

#include <filesystem>
#include <string>

#include "platform/serial_devices.h"

namespace kvtest {

struct UsbAdapter {
  std::string tty;           // "ttyUSB0"
  std::string socket;        // the USB device's place, "1-1.4"
  std::string usbId;         // "0403:6001"
  std::string product;       // empty: no such attribute
  std::string manufacturer;  // empty: no such attribute
  std::string serial;        // empty: none, and no by-id link
  std::string interface = "1.0";
};

class DeviceTree {
 public:
  explicit DeviceTree(std::filesystem::path root);

  // The adapter's tty in sysfs, its node, and its by-id (when it has a serial
  // number) and by-path links, as udev makes them.
  void plug(const UsbAdapter& adapter);
  // A tty with hardware but no USB identity and no links (a UART, ttyS0).
  void plugUart(const std::string& tty);
  // Takes an adapter away again, with its node and links.
  void unplug(const UsbAdapter& adapter);

  kv::DeviceSources sources() const { return kv::DeviceSources::under(m_root.string()); }
  std::string path(const std::string& below) const { return (m_root / below).string(); }
  static std::string byIdName(const UsbAdapter& adapter);
  static std::string byPathName(const UsbAdapter& adapter);

 private:
  void write(const std::filesystem::path& file, const std::string& text) const;
  std::filesystem::path m_root;
};

}  // namespace kvtest
