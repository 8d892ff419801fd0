// What the system knows of each port, read from a small tree of sysfs and
// /dev/serial (fixtures/ports): an FTDI adapter with a serial number, a CH340
// without one, and a pseudo-terminal, which has no hardware behind it.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device_identity.h"
#include "platform/port_selector.h"
#include "platform/serial_devices.h"

namespace kv {
namespace {

// Set by the build. Paths reported for devices carry this prefix, so the expected values below are
// put together with it.
const std::string kRoot = KV_PORTS_FIXTURE;

TEST(PortIdentity, ReadsUsbIdentityFromTheTree) {
  const DeviceSources sources = DeviceSources::under(kRoot);
  const std::vector<SerialDevice> devices = listSerialDevices(sources);
  // Fatal on purpose, since the references below index the list. The tests also rely on its order,
  // ttyUSB0 before ttyUSB1.
  ASSERT_EQ(devices.size(), 2u);  // the pseudo-terminal master has no device

  const SerialDevice& ftdi = devices[0];
  EXPECT_EQ(ftdi.devicePath, kRoot + "/dev/ttyUSB0");
  EXPECT_EQ(ftdi.driver, "ftdi_sio");
  EXPECT_EQ(ftdi.usbId, "0403:6001");
  EXPECT_EQ(ftdi.manufacturer, "FTDI");
  EXPECT_EQ(ftdi.product, "FT232R USB UART");
  EXPECT_EQ(ftdi.serial, "A50285BI");
  EXPECT_EQ(ftdi.location, "1-1.4:1.0");
  EXPECT_EQ(ftdi.latencyTimerMs, 16);
  ASSERT_EQ(ftdi.byId.size(), 1u);
  EXPECT_EQ(ftdi.byId[0], kRoot + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  ASSERT_EQ(ftdi.byPath.size(), 1u);
  EXPECT_EQ(ftdi.byPath[0], kRoot + "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4:1.0-port0");

  const SerialDevice& ch340 = devices[1];
  EXPECT_EQ(ch340.driver, "ch341-uart");
  EXPECT_EQ(ch340.usbId, "1a86:7523");
  // What the adapter does not tell is left as an empty string and is no error; a missing latency
  // timer reads as -1.
  EXPECT_EQ(ch340.serial, "");
  EXPECT_EQ(ch340.manufacturer, "");
  EXPECT_EQ(ch340.location, "1-2:1.0");
  EXPECT_EQ(ch340.latencyTimerMs, -1);
  EXPECT_EQ(latencyAdvice(ch340), "");
  // No advice is given without a timer; the 16 ms one gets a command that sets it to 1. The
  // command names the real /sys even though the device was read from the fixture tree, because it
  // is meant to be run by the user.
  EXPECT_EQ(latencyAdvice(ftdi),
            "echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer");
}

// Whichever name is used, devicePath must come out as the tty itself, so later comparisons do not
// depend on how the user named the port.
TEST(PortIdentity, OneDeviceReadThroughAnyOfItsNames) {
  const DeviceSources sources = DeviceSources::under(kRoot);
  for (const std::string name :
       {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
        "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4:1.0-port0"}) {
    const SerialDevice device = readSerialDevice(kRoot + name, sources);
    EXPECT_EQ(device.devicePath, kRoot + "/dev/ttyUSB0") << name;
    EXPECT_EQ(device.serial, "A50285BI") << name;
  }
  const SerialDevice pty = readSerialDevice(kRoot + "/dev/pts/3", sources);
  EXPECT_EQ(pty.usbId, "");
  EXPECT_EQ(identityText(pty), "no USB identity");
  // Two readings of one pseudo-terminal are the same device although neither has a USB identity,
  // so equality cannot require USB fields to be filled in.
  EXPECT_TRUE(sameDevice(pty, readSerialDevice(kRoot + "/dev/pts/3", sources)));
  EXPECT_FALSE(sameDevice(pty, readSerialDevice(kRoot + "/dev/ttyUSB0", sources)));
}

TEST(PortSelector, MatchesOneOrRefusesNamingWhatItFound) {
  const std::vector<SerialDevice> devices = listSerialDevices(DeviceSources::under(kRoot));
  struct Case {
    std::string selector;
    std::string device;  // the tty chosen; empty when refused
    std::string error;   // a part of the refusal
  };
  // The prefix must be lower case, but the hex digits match in either case: 1A86 finds 1a86. A
  // location may leave out the interface, so 1-1.4 finds 1-1.4:1.0, while 1-1 must not match as a
  // mere beginning of it. An empty serial is refused as malformed; taken as a value it would equal
  // the CH340's empty one. Malformed selectors and well-formed ones without a match get different
  // messages.
  const std::vector<Case> cases = {
      {"usb:0403:6001", "ttyUSB0", ""},
      {"usb:0403:6001:A50285BI", "ttyUSB0", ""},
      {"USB:0403:6001", "", "not a port selector"},
      {"usb:1A86:7523", "ttyUSB1", ""},
      {"serial:A50285BI", "ttyUSB0", ""},
      {"location:1-1.4", "ttyUSB0", ""},
      {"location:1-1.4:1.0", "ttyUSB0", ""},
      {"location:1-2", "ttyUSB1", ""},
      {"location:1-1", "", "matches no port"},
      {"usb:0403:6001:OTHER", "",
       "matches no port; found: " + kRoot +
           "/dev/ttyUSB0 (USB 0403:6001 serial A50285BI at 1-1.4:1.0); " + kRoot +
           "/dev/ttyUSB1 (USB 1a86:7523 without serial number at 1-2:1.0)"},
      {"serial:", "", "not a port selector"},
      {"usb:403:6001", "", "not a port selector"},
      {"usb:0403:6001:", "", "not a port selector"},
  };
  for (const Case& c : cases) {
    const PortSelection selection = selectPort(c.selector, devices);
    // An empty device marks a row that must be refused; just a part of the message is compared.
    if (c.device.empty()) {
      EXPECT_NE(selection.error.find(c.error), std::string::npos)
          << c.selector << ": " << selection.error;
    } else {
      EXPECT_EQ(selection.error, "") << c.selector;
      EXPECT_EQ(selection.device.devicePath, kRoot + "/dev/" + c.device) << c.selector;
    }
  }
}

TEST(PortSelector, SeveralMatchesAreRefused) {
  std::vector<SerialDevice> devices = listSerialDevices(DeviceSources::under(kRoot));
  // A second adapter of the same kind, as on a bench of four.
  SerialDevice twin = devices[0];
  // The copy keeps the USB id and differs in path, serial number and location. The bare id
  // therefore matches both adapters, and adding the serial number singles one out.
  twin.devicePath = "/dev/ttyUSB7";
  twin.serial = "A50285BJ";
  twin.location = "1-1.3:1.0";
  devices.push_back(twin);
  const PortSelection selection = selectPort("usb:0403:6001", devices);
  // With two matches no device is handed back, not even the first, so a caller cannot upload to
  // the wrong board by accident.
  EXPECT_EQ(selection.device.devicePath, "");
  EXPECT_NE(selection.error.find("matches 2 ports"), std::string::npos) << selection.error;
  EXPECT_NE(selection.error.find("/dev/ttyUSB7 (USB 0403:6001 serial A50285BJ at 1-1.3:1.0)"),
            std::string::npos)
      << selection.error;
  EXPECT_EQ(selectPort("usb:0403:6001:A50285BJ", devices).device.devicePath, "/dev/ttyUSB7");
  // This looks at the form alone: location:1-1 is a selector although the table above shows that
  // it matches no port here.
  EXPECT_TRUE(isPortSelector("location:1-1"));
  EXPECT_FALSE(isPortSelector("COM3"));
  EXPECT_FALSE(isPortSelector("/dev/ttyUSB0"));
}

// A device plugged in again under the same name gets a new node or link
// (udev, a simulator): that tells it from the one that never went, which
// its name and device number alone cannot.
TEST(PortIdentity, APluggingInIsToldFromTheNext) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / "kv-device-instance";
  fs::remove_all(dir);
  fs::create_directories(dir / "dev");
  std::ofstream(dir / "dev/ttyUSB0").put('\n');
  fs::create_symlink("../dev/ttyUSB0", dir / "dev" / "by-id");
  fs::create_symlink(dir / "dev/by-id", dir / "COM3");
  const std::string first = deviceInstance((dir / "COM3").string());
  EXPECT_EQ(std::count(first.begin(), first.end(), ','), 2) << first;  // two links and the node
  EXPECT_EQ(deviceInstance((dir / "COM3").string()), first) << "the same plugging-in";
  // Unplugged and plugged in again: udev makes the node and its link anew.
  // The filesystem may hand the freed inode numbers straight back; a board
  // is never seated again within the filesystem's clock tick.
  fs::remove(dir / "dev/by-id");
  fs::remove(dir / "dev/ttyUSB0");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ofstream(dir / "dev/ttyUSB0").put('\n');
  fs::create_symlink("../dev/ttyUSB0", dir / "dev" / "by-id");
  EXPECT_NE(deviceInstance((dir / "COM3").string()), first);
  EXPECT_EQ(deviceInstance((dir / "missing").string()), "");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kv
