/*
 * Builds folders, files and symlinks under a root in the shape sysfs and /dev have for serial
 * ports. plug() makes the device folder, links it from sys/class/tty and adds the node with its
 * links; plugUart() does the same without USB attributes or links. Link names are computed from
 * the adapter's fields, so unplug() must get the same values as plug() to find them.
 */
#include "testkit/device_tree.h"

#include <algorithm>
#include <fstream>

namespace kvtest {

namespace fs = std::filesystem;

DeviceTree::DeviceTree(fs::path root) : m_root(std::move(root)) {
  for (const char* folder : {"sys/class/tty", "dev/serial/by-id", "dev/serial/by-path"}) {
    fs::create_directories(m_root / folder);
  }
}

void DeviceTree::write(const fs::path& file, const std::string& text) const {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << "\n";
}

std::string DeviceTree::byIdName(const UsbAdapter& adapter) {
  // As udev writes it: blanks as underscores, the interface in two digits.
  std::string name = "usb-" + adapter.manufacturer + "_" + adapter.product + "_" + adapter.serial;
  std::replace(name.begin(), name.end(), ' ', '_');
  // Interface "1.0" gives "0", padded to "00": Maker, USB Serial and A1 become
  // usb-Maker_USB_Serial_A1-if00-port0.
  const std::string interface = adapter.interface.substr(adapter.interface.find('.') + 1);
  return name + "-if" + std::string(interface.size() < 2 ? 1 : 0, '0') + interface + "-port0";
}

std::string DeviceTree::byPathName(const UsbAdapter& adapter) {
  // Socket "1-1.4" with interface "1.0" ends in usb-0:1.4:1.0-port0.
  return "pci-0000:00:14.0-usb-0:" + adapter.socket.substr(adapter.socket.find('-') + 1) + ":" +
         adapter.interface + "-port0";
}

void DeviceTree::plug(const UsbAdapter& adapter) {
  const fs::path usbDevice = m_root / "sys/devices/usb1" / adapter.socket;
  const fs::path ttyDevice = usbDevice / (adapter.socket + ":" + adapter.interface) / adapter.tty;
  fs::create_directories(ttyDevice);
  // "0403:6001" is split into 0403 and 6001, so the vendor part must have four digits.
  write(usbDevice / "idVendor", adapter.usbId.substr(0, 4));
  write(usbDevice / "idProduct", adapter.usbId.substr(5));
  const std::pair<const char*, const std::string*> attributes[] = {
      {"product", &adapter.product},
      {"manufacturer", &adapter.manufacturer},
      {"serial", &adapter.serial}};
  for (const auto& attribute : attributes) {
    if (!attribute.second->empty()) {
      write(usbDevice / attribute.first, *attribute.second);
    }
  }
  fs::create_directories(m_root / "sys/class/tty" / adapter.tty);
  // Throws if the link is already there, so a tty must be unplugged before it is plugged in again.
  fs::create_directory_symlink(ttyDevice, m_root / "sys/class/tty" / adapter.tty / "device");
  write(m_root / "dev" / adapter.tty, "");
  // Relative to by-id or by-path, this leads to dev/<tty> wherever the root lies.
  const fs::path node = fs::path("../..") / adapter.tty;
  if (!adapter.serial.empty()) {
    fs::create_symlink(node, m_root / "dev/serial/by-id" / byIdName(adapter));
  }
  fs::create_symlink(node, m_root / "dev/serial/by-path" / byPathName(adapter));
}

void DeviceTree::plugUart(const std::string& tty) {
  const fs::path device = m_root / "sys/devices/platform/serial8250" / tty;
  fs::create_directories(device);
  fs::create_directories(m_root / "sys/class/tty" / tty);
  fs::create_directory_symlink(device, m_root / "sys/class/tty" / tty / "device");
  write(m_root / "sys/class/tty" / tty / "type", "4");
  write(m_root / "dev" / tty, "");
}

void DeviceTree::unplug(const UsbAdapter& adapter) {
  fs::remove_all(m_root / "sys/devices/usb1" / adapter.socket);
  fs::remove_all(m_root / "sys/class/tty" / adapter.tty);
  fs::remove(m_root / "dev" / adapter.tty);
  // Removing a missing path is no error, so an adapter without a serial number, which got no by-id
  // link, passes too.
  fs::remove(m_root / "dev/serial/by-id" / byIdName(adapter));
  fs::remove(m_root / "dev/serial/by-path" / byPathName(adapter));
}

}  // namespace kvtest
