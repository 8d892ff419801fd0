// Which of COM1 to COM256 lead to a port, read from a made-up sysfs, /dev and
// port directory.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/serial_devices.h"
#include "platform/serial_port.h"
#include "tests/support/scoped_env.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Each test builds its tree in a folder named after itself, so tests of this fixture do not meet
// in one folder. SetUp leaves the tree empty; a test adds ttys and COMn entries and then calls
// list().
class ExistingPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::path(::testing::TempDir()) /
             ("kv-existing-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that ended before TearDown may have left; old links would make the symlink
    // calls below fail.
    fs::remove_all(m_root);
    m_sources = {(m_root / "sys/class/tty").string(), (m_root / "dev").string(),
                 (m_root / "dev/serial/by-id").string()};
    fs::create_directories(m_root / "ports");
    fs::create_directories(m_sources.ttyClass);
    fs::create_directories(m_sources.dev);
  }
  void TearDown() override { fs::remove_all(m_root); }

  // The path must be relative: joining an absolute one to m_root would drop the root and write
  // outside the tree. The text gets a line end, as sysfs attributes have, and the expected
  // descriptions show that the reader has to strip it.
  void file(const fs::path& path, const std::string& text) {
    fs::create_directories((m_root / path).parent_path());
    std::ofstream(m_root / path) << text << "\n";
  }
  // A tty as the kernel shows it: its device with its driver, a UART type
  // when `type` is given, and its node in /dev when `node` is set.
  void tty(const std::string& name, const std::string& driver, const char* type, bool node) {
    // The class entry links to the device and the device links to its driver, so a driver's name
    // is the last part of a link's target. Two ttys may share a driver, as create_directories
    // accepts a folder that is already there.
    const fs::path device = m_root / "sys/devices" / name;
    fs::create_directories(device);
    fs::create_directories(m_root / "sys/drivers" / driver);
    fs::create_directories(m_root / "sys/class/tty" / name);
    fs::create_directory_symlink(device, m_root / "sys/class/tty" / name / "device");
    fs::create_directory_symlink(m_root / "sys/drivers" / driver, device / "driver");
    if (type) {
      file("sys/class/tty/" + name + "/type", type);
    }
    if (node) {
      file("dev/" + name, "");
    }
  }
  // A symlink can be made to a target that does not exist, which is how the tests get dangling
  // entries.
  void entry(int n, const fs::path& target) {
    fs::create_symlink(target, m_root / "ports" / ("COM" + std::to_string(n)));
  }
  std::vector<ExistingPort> list() {
    // Set before the listing runs, so that COMn entries come from the test's folder and not from
    // the user's own.
    kvtest::ScopedEnv ports("KVUPLOADER_PORTS", (m_root / "ports").string());
    return listExistingPorts(m_sources);
  }
  std::string dev(const std::string& name) const { return (m_root / "dev" / name).string(); }

  fs::path m_root;
  DeviceSources m_sources;
};

// COMn stands for ttyS<n-1>. Each of the two rejected ports lacks one condition: ttyS1 has a node
// but UART type 0, ttyS2 has a type but no node.
TEST_F(ExistingPorts, OnlyRealUartsStandForTheirComName) {
  tty("ttyS0", "serial8250", "4", true);   // COM1: a 16550A
  tty("ttyS1", "serial8250", "0", true);   // COM2: the driver's placeholder
  tty("ttyS2", "serial8250", "4", false);  // COM3: no node to open
  const std::vector<ExistingPort> ports = list();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].number, 1);
  EXPECT_EQ(ports[0].description, dev("ttyS0") + " (serial8250)");
}

// An entry needs a target that exists, not one that is a tty: COM7 leads to a plain file and is
// listed with the bare path. The USB adapter is described by product and manufacturer, where the
// UART above had its driver's name.
TEST_F(ExistingPorts, PortDirectoryEntriesThatLeadSomewhere) {
  tty("ttyS3", "serial8250", "4", true);
  tty("ttyUSB0", "ftdi_sio", nullptr, true);
  file("sys/devices/ttyUSB0/idVendor", "0403");
  file("sys/devices/ttyUSB0/idProduct", "6001");
  file("sys/devices/ttyUSB0/product", "FT232R USB UART");
  file("sys/devices/ttyUSB0/manufacturer", "FTDI");
  file("plain-file", "");
  entry(2, dev("ttyUSB0"));
  entry(7, m_root / "plain-file");
  entry(9, m_root / "gone");
  entry(4, m_root / "gone");  // the entry, dangling, hides the real ttyS3
  const std::vector<ExistingPort> ports = list();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].number, 2);
  EXPECT_EQ(ports[0].description, dev("ttyUSB0") + " (FT232R USB UART, FTDI)");
  EXPECT_EQ(ports[1].number, 7);
  EXPECT_EQ(ports[1].description, (m_root / "plain-file").string());
}

TEST_F(ExistingPorts, NoneWithoutSysfsOrEntries) {
  // The port directory still exists but is empty, so neither source has anything to give; the
  // answer must be an empty list.
  m_sources.ttyClass = (m_root / "nonexistent").string();
  EXPECT_TRUE(list().empty());
}

// 0 means "not a COM name". Letter case is ignored, 256 is the last number taken, and a leading
// zero is refused, so a port has one spelling of its number.
TEST(ComPortNumber, NamesAndNotNames) {
  EXPECT_EQ(comPortNumber("COM1"), 1);
  EXPECT_EQ(comPortNumber("com256"), 256);
  EXPECT_EQ(comPortNumber("COM257"), 0);
  EXPECT_EQ(comPortNumber("COM01"), 0);
  EXPECT_EQ(comPortNumber("COMx"), 0);
  EXPECT_EQ(comPortNumber("LPT1"), 0);
}

}  // namespace
}  // namespace kv
