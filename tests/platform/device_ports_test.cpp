// The serial devices offered by stable names, and what each is remembered by:
// read from the fixture tree and from adapters plugged into a made-up one.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device_ports.h"
#include "testkit/device_tree.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

const std::string kRoot = KV_PORTS_FIXTURE;

// The two adapters differ in what matters here: this one has a serial number to be known by,
// kCh340 has an empty one.
const kvtest::UsbAdapter kFtdi{"ttyUSB0", "1-1.4", "0403:6001", "FT232R", "FTDI", "A50285BI"};
const kvtest::UsbAdapter kCh340{"ttyUSB1", "1-2", "1a86:7523", "USB Serial", "", ""};

// Gives each test a device tree of its own, in a folder named after the test, so that plugging in
// one test never shows in another.
class DevicePorts : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::path(::testing::TempDir()) /
             ("kv-device-ports-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Devices left by a run that broke off would otherwise be listed beside the test's own.
    fs::remove_all(m_root);
    m_tree.emplace(m_root);
  }
  void TearDown() override { fs::remove_all(m_root); }

  // Reads the tree anew at each call, so the result follows every plug and unplug made before it.
  std::vector<DevicePort> list() const { return listDevicePorts(m_tree->sources()); }
  // The one device listed; the test fails when there are others.
  DevicePort only() const {
    const std::vector<DevicePort> ports = list();
    // ASSERT_EQ cannot stand here, as it returns without a value; the empty DevicePort below keeps
    // front() off an empty list.
    EXPECT_EQ(ports.size(), 1u);
    return ports.empty() ? DevicePort{} : ports.front();
  }

  fs::path m_root;
  std::optional<kvtest::DeviceTree> m_tree;
};

// A suite name apart from DevicePorts, because GoogleTest does not let TEST and TEST_F share one.
TEST(DevicePortsFixture, ListsEachAdapterByItsStableNameAndWhatItIs) {
  const std::vector<DevicePort> ports = listDevicePorts(DeviceSources::under(kRoot));
  ASSERT_EQ(ports.size(), 2u);  // the pseudo-terminal master is no device
  // The CH340 comes first although it is ttyUSB1: the expected order is that of the names,
  // "usb-1a86" before "usb-FTDI".
  EXPECT_EQ(ports[0].name, kRoot + "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0");
  EXPECT_EQ(ports[0].device.devicePath, kRoot + "/dev/ttyUSB1");
  // Without a serial number the by-id name tells only the model, which a second such adapter would
  // share, so the socket's by-path name is the identity.
  EXPECT_EQ(ports[0].identity, kRoot + "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0");
  EXPECT_EQ(ports[1].name,
            kRoot + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  EXPECT_EQ(ports[1].device.product, "FT232R USB UART");
  // Serial number and USB interface; the socket (1-1.4) is left out, so the adapter can move.
  EXPECT_EQ(ports[1].identity, "serial:A50285BI@1.0");
}

TEST_F(DevicePorts, NameFallsBackFromByIdToByPathToTheNode) {
  m_tree->plug(kCh340);  // no serial number: udev makes no by-id link
  m_tree->plugUart("ttyS0");
  const std::vector<DevicePort> ports = list();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].name,
            m_tree->path("dev/serial/by-path/" + kvtest::DeviceTree::byPathName(kCh340)));
  EXPECT_EQ(ports[0].identity, ports[0].name);
  EXPECT_EQ(ports[1].name, m_tree->path("dev/ttyS0"));
  EXPECT_EQ(ports[1].identity, ports[1].name);
}

TEST_F(DevicePorts, AnAdapterWithASerialNumberIsTheSameInAnySocketAndOnAnyNode) {
  m_tree->plug(kFtdi);
  const DevicePort before = only();
  // Has to come before the second plug, or only() would find two devices.
  m_tree->unplug(kFtdi);
  kvtest::UsbAdapter replugged = kFtdi;
  replugged.tty = "ttyUSB3";
  replugged.socket = "2-1";
  m_tree->plug(replugged);
  const DevicePort after = only();
  // Shows that the new node was really read, so the equal identities below are not those of a
  // stale entry.
  EXPECT_EQ(after.device.devicePath, m_tree->path("dev/ttyUSB3"));
  EXPECT_EQ(after.identity, before.identity);
}

TEST_F(DevicePorts, AnAdapterWithoutSerialNumberIsTheSameInItsSocketOnly) {
  m_tree->plug(kCh340);
  const DevicePort before = only();
  m_tree->unplug(kCh340);
  kvtest::UsbAdapter renumbered = kCh340;
  renumbered.tty = "ttyUSB4";
  m_tree->plug(renumbered);
  EXPECT_EQ(only().identity, before.identity);
  // Unplugged while it still describes socket 1-2; only then is the socket changed. The node stays
  // ttyUSB4, so the socket alone accounts for the new identity.
  m_tree->unplug(renumbered);
  renumbered.socket = "1-3";
  m_tree->plug(renumbered);
  EXPECT_NE(only().identity, before.identity);
}

TEST_F(DevicePorts, ThePortsOfOneAdapterAreToldApart) {
  kvtest::UsbAdapter second = kFtdi;
  second.tty = "ttyUSB1";
  second.interface = "1.1";
  m_tree->plug(kFtdi);
  m_tree->plug(second);
  const std::vector<DevicePort> ports = list();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_NE(ports[0].identity, ports[1].identity);
  EXPECT_NE(ports[0].name, ports[1].name);
}

}  // namespace
}  // namespace kv
