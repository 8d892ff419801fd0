/*
 * Checks how serial devices and COMn port names are found and how they are shown as text and JSON.
 * The ListPorts tests build a small directory tree of their own under the temporary directory,
 * point the listing functions at it and compare the structs they return. The PortListText tests
 * start at the other end: they pass hand-made structs, or devices read from the tree at
 * KV_PORTS_FIXTURE, to the formatters. One test changes the KVUPLOADER_PORTS environment variable,
 * which the whole process shares, and has to put it back.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "cli/single/list_ports.h"

namespace kvcli {
namespace {

namespace fs = std::filesystem;

// A made-up /sys and /dev laid out as the kernel and udev lay them out.
class ListPorts : public testing::Test {
 protected:
  // The root carries the test's name, so different tests never share a tree. It is removed first
  // because a run that died before TearDown leaves its files behind, and creating a symlink that
  // already exists throws.
  void SetUp() override {
    m_root = fs::path(testing::TempDir()) /
             ("kvcli-ports-" +
              std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(m_root);
    m_sources = {(m_root / "sys/class/tty").string(), (m_root / "dev").string(),
                 (m_root / "dev/serial/by-id").string()};
    // This also creates dev and dev/serial above it, so tests can put links into by-id without
    // making directories first.
    fs::create_directories(m_sources.byId);
  }
  void TearDown() override { fs::remove_all(m_root); }

  // Paths are taken relative to the root; an absolute one would replace it and write outside the
  // tree. The newline is added even to empty text, so the values the tests expect also show that
  // the reader strips it.
  void file(const fs::path& path, const std::string& text) {
    fs::create_directories(m_root / path.parent_path());
    std::ofstream(m_root / path) << text << "\n";
  }
  // Both arguments are relative to the root, first the place of the link and then what it leads
  // to, the reverse of the order the standard function takes.
  void link(const fs::path& at, const fs::path& target) {
    fs::create_directories(m_root / at.parent_path());
    fs::create_directory_symlink(m_root / target, m_root / at);
  }
  // A tty with a device behind it, driven by `driver`.
  void tty(const std::string& name, const fs::path& device, const std::string& driver) {
    // The driver's name is stored nowhere but in the last part of the driver link's target. For
    // "ftdi_sio" the link leads to sys/bus/drivers/ftdi_sio, and that is the name the listing must
    // return.
    fs::create_directories(m_root / device);
    fs::create_directories(m_root / "sys/bus/drivers" / driver);
    link("sys/class/tty/" + name + "/device", device);
    link(device / "driver", "sys/bus/drivers/" + driver);
    file("dev/" + name, "");
  }
  // Only the two ids vary; the other three texts are the same for every call.
  void usbDevice(const fs::path& dir, const std::string& vendor, const std::string& product) {
    file(dir / "idVendor", vendor);
    file(dir / "idProduct", product);
    file(dir / "manufacturer", "FTDI");
    file(dir / "product", "FT232R USB UART");
    file(dir / "serial", "A1B2C3");
  }

  fs::path m_root;
  DeviceSources m_sources;
};

TEST_F(ListPorts, DevicesWithWhatSysfsKnows) {
  // An FTDI adapter: the tty's device is below the USB interface.
  usbDevice("sys/devices/usb1/1-1", "0403", "6001");
  // The ids are two levels above the tty's device: from 1-1:1.0/ttyUSB0 up to 1-1:1.0 and then
  // 1-1, where idVendor is. The listing has to climb until it finds them.
  tty("ttyUSB0", "sys/devices/usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
  // The target is relative to the link's own directory: from dev/serial/by-id, two levels up is
  // dev, so it leads to dev/ttyUSB0.
  fs::create_symlink("../../ttyUSB0",
                     m_root / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
  // A CDC-ACM device: the tty's device is the interface itself.
  file("sys/devices/usb1/1-2/idVendor", "2e8a");
  file("sys/devices/usb1/1-2/idProduct", "000a");
  // Here the ids are just one level up, in 1-2, so a fixed number of steps would not serve both
  // adapters.
  tty("ttyACM0", "sys/devices/usb1/1-2/1-2:1.0", "cdc_acm");
  // A UART on the board, and a placeholder the 8250 driver made.
  tty("ttyS0", "sys/devices/pnp0/00:01", "serial");
  file("sys/class/tty/ttyS0/type", "4");
  // This one has a device, a driver and a file in dev just as ttyS0 has, yet it must not be
  // listed. It differs from ttyS0 in its type, 0 instead of 4, and in its driver.
  tty("ttyS5", "sys/devices/platform/serial8250", "serial8250");
  file("sys/class/tty/ttyS5/type", "0");
  // A virtual console has no device.
  fs::create_directories(m_root / "sys/class/tty/tty1");

  const std::vector<SerialDevice> devices = listSerialDevices(m_sources);
  // Of the five tty entries, ttyS5 and tty1 are left out. The rest are expected in the order of
  // their names, ACM before S before USB, and the indexes below rely on that.
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].devicePath, m_sources.dev + "/ttyACM0");
  EXPECT_EQ(devices[0].driver, "cdc_acm");
  EXPECT_EQ(devices[0].usbId, "2e8a:000a");
  // Its USB directory holds the two ids and no serial file; a missing attribute reads as an empty
  // string.
  EXPECT_EQ(devices[0].serial, "");
  EXPECT_EQ(devices[1].devicePath, m_sources.dev + "/ttyS0");
  EXPECT_EQ(devices[1].driver, "serial");
  EXPECT_EQ(devices[1].usbId, "");
  const SerialDevice& ftdi = devices[2];
  EXPECT_EQ(ftdi.devicePath, m_sources.dev + "/ttyUSB0");
  EXPECT_EQ(ftdi.driver, "ftdi_sio");
  EXPECT_EQ(ftdi.usbId, "0403:6001");
  EXPECT_EQ(ftdi.manufacturer, "FTDI");
  EXPECT_EQ(ftdi.product, "FT232R USB UART");
  EXPECT_EQ(ftdi.serial, "A1B2C3");
  ASSERT_EQ(ftdi.byId.size(), 1u);
  EXPECT_EQ(ftdi.byId[0], m_sources.byId + "/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
}

TEST_F(ListPorts, MissingSysfsListsNothing) {
  // A class directory that does not exist gives an empty list and no exception, even though the
  // dev directory passed along is the real one.
  EXPECT_TRUE(listSerialDevices({"/nonexistent/class/tty", "/dev", "/nonexistent"}).empty());
}

TEST_F(ListPorts, PortDirectoryEntriesAndWhereTheyLead) {
  file("dev/ttyUSB0", "");
  const fs::path ports = m_root / "ports";
  fs::create_directories(ports);
  fs::create_symlink(m_root / "dev/ttyUSB0", ports / "COM3");
  // The target does not exist, which a symlink allows; the entry must still be listed, with an
  // empty target.
  fs::create_symlink(m_root / "dev/gone", ports / "COM12");
  file("ports/README", "not a port name");
  const char* saved = std::getenv("KVUPLOADER_PORTS");
  // The text is copied before setenv, which may make the pointer from getenv invalid.
  const std::string savedValue = saved ? saved : "";
  setenv("KVUPLOADER_PORTS", ports.c_str(), 1);
  const std::vector<PortMapping> mappings = listPortMappings();
  // The variable is restored before the first ASSERT, because a failing one leaves the test at
  // once. If it was unset before, it is unset again rather than left empty.
  saved ? setenv("KVUPLOADER_PORTS", savedValue.c_str(), 1) : unsetenv("KVUPLOADER_PORTS");

  ASSERT_EQ(mappings.size(), 2u);
  // COM3 comes before COM12, so the order follows the number; sorted as text, COM12 would be
  // first. README is not of the form COMn and is left out.
  EXPECT_EQ(mappings[0].name, "COM3");
  EXPECT_EQ(mappings[0].entry, (ports / "COM3").string());
  // The expected path is made canonical too, since the temporary directory may itself lie behind a
  // symlink.
  EXPECT_EQ(mappings[0].target, fs::canonical(m_root / "dev/ttyUSB0").string());
  EXPECT_EQ(mappings[1].name, "COM12");
  EXPECT_EQ(mappings[1].target, "");
}

TEST(PortListText, NamesEverythingKnown) {
  SerialDevice usb;
  usb.devicePath = "/dev/ttyUSB0";
  usb.driver = "ftdi_sio";
  usb.usbId = "0403:6001";
  usb.manufacturer = "FTDI";
  usb.product = "FT232R USB UART";
  usb.serial = "A1B2C3";
  usb.byId = {"/dev/serial/by-id/usb-FTDI_A1B2C3-if00-port0"};
  SerialDevice uart;
  uart.devicePath = "/dev/ttyS0";
  uart.driver = "serial";
  const std::string text = formatPortList(
      {uart, usb}, {{"COM3", "/p/COM3", "/dev/ttyUSB0"}, {"COM4", "/p/COM4", ""}}, "(hint)\n");
  // Fields that are empty leave no gap: the uart's line ends after its driver. The hint does not
  // appear, as there are entries to show.
  EXPECT_EQ(text,
            "Serial devices:\n"
            "  /dev/ttyS0  driver serial\n"
            "  /dev/ttyUSB0  driver ftdi_sio  USB 0403:6001  FTDI  FT232R USB UART  serial A1B2C3\n"
            "      /dev/serial/by-id/usb-FTDI_A1B2C3-if00-port0\n"
            "\n"
            "Port names (COMn entries of the port directory):\n"
            "  COM3  /p/COM3 -> /dev/ttyUSB0\n"
            "  COM4  /p/COM4 -> (leads nowhere)\n");
}

// The fixture tree: an FTDI adapter with a serial number and a slow latency
// timer, a CH340 without serial number.
TEST(PortListText, IdentityAndLatencyOfTheFixtureTree) {
  const std::vector<SerialDevice> devices =
      listSerialDevices(DeviceSources::under(KV_PORTS_FIXTURE));
  const std::string text = formatPortList(devices, {}, "");
  // The search begins at ttyUSB0 because the path in front of it depends on where the fixture tree
  // lies.
  EXPECT_NE(text.find("ttyUSB0  driver ftdi_sio  USB 0403:6001  FTDI  FT232R USB UART  serial "
                      "A50285BI  at 1-1.4:1.0\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("latency timer 16 ms: each acknowledgement waits for it; to lower it: echo 1 "
                      "| sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer\n"),
            std::string::npos)
      << text;

  const std::string root = KV_PORTS_FIXTURE;
  // The COM3 entry's target equals the second device's path, and that match is what puts COM3 into
  // its names. The first device has no such entry and gets an empty array, not null.
  const auto list = nlohmann::json::parse(
      formatPortListJson(devices, {{"COM3", "/p/COM3", root + "/dev/ttyUSB1"}}));
  ASSERT_EQ(list["ports"].size(), 2u);
  const auto& ftdi = list["ports"][0];
  EXPECT_EQ(ftdi["vendorId"], "0403");
  EXPECT_EQ(ftdi["productId"], "6001");
  EXPECT_EQ(ftdi["serialNumber"], "A50285BI");
  EXPECT_EQ(ftdi["location"], "1-1.4:1.0");
  EXPECT_EQ(ftdi["latencyTimerMs"], 16);
  EXPECT_EQ(ftdi["names"], nlohmann::json::array());
  const auto& ch340 = list["ports"][1];
  // An unknown value is null in the JSON, not an empty string or 0.
  EXPECT_TRUE(ch340["serialNumber"].is_null());
  EXPECT_TRUE(ch340["latencyTimerMs"].is_null());
  EXPECT_EQ(ch340["names"], nlohmann::json::array({"COM3"}));
  EXPECT_EQ(list["portNames"][0]["entry"], "/p/COM3");
}

TEST(PortListText, WithoutEntriesItTellsHowToMapAPort) {
  // The hint stands where the entries would be. With an empty hint and no entries, the whole
  // section goes, heading included.
  EXPECT_EQ(formatPortList({}, {}, "(hint)\n"),
            "Serial devices:\n  none found\n\nPort names (COMn entries of the port directory):\n"
            "(hint)\n");
  // Where the system names its ports, there is nothing to map.
  EXPECT_EQ(formatPortList({}, {}, ""), "Serial devices:\n  none found\n");
}

TEST(PortListText, HintNamesThePortDirectoryInForce) {
  const std::string hint = mappingHint("/srv/line 3/ports");
  EXPECT_NE(hint.find("mkdir -p '/srv/line 3/ports'\n"), std::string::npos) << hint;
  EXPECT_NE(hint.find("ln -s /dev/serial/by-id/<adapter> '/srv/line 3/ports'/COM3\n"),
            std::string::npos)
      << hint;
  EXPECT_NE(mappingHint("/home/a/.config/kvuploader/ports")
                .find("mkdir -p /home/a/.config/kvuploader/ports\n"),
            std::string::npos);
  // Without a directory there is no path to build commands from, so the hint names the variable to
  // set.
  EXPECT_NE(mappingHint("").find("set KVUPLOADER_PORTS"), std::string::npos);
}

}  // namespace
}  // namespace kvcli
