// A port named by what it is: chosen from the devices the system lists, and
// read again once opened, so that a device that changed in between gets
// nothing. The system's view is a copy of the fixture tree of sysfs and
// /dev/serial, changed by the test where a user would re-plug an adapter.

#include <filesystem>
#include <string>

#include "engine/update_session.h"
#include "platform/serial_devices.h"
#include "tests/engine/engine_fixture.h"

namespace kvtest {
namespace {

namespace fs = std::filesystem;

class IdentityStartTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    m_root = m_dir / "root";
    fs::copy(KV_PORTS_FIXTURE, m_root,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    m_saved = kv::deviceSources();
    kv::setDeviceSources(kv::DeviceSources::under(m_root.string()));
    m_image = m_dir / "image.mot";
    writeFile(m_image, "S1130000000102030405060708090A0B0C0D0E0F64\nS9030000FC\n");
    m_spare = std::move(g_job.m_hComm);
    m_port->setResponder([](const std::string& written, ScriptedPort& port) {
      port.arrive(written == "at\r" ? "OK\r\n" : "UPDATE READY\r\n");
    });
    SetPortOpener([this](const std::string& name) {
      m_opened = name;
      if (m_beforeOpen) {
        m_beforeOpen();
      }
      kv::PortOpenResult result;
      result.devicePath = name;
      result.port = std::move(m_spare);
      return result;
    });
  }
  void TearDown() override {
    kv::setDeviceSources(m_saved);
    EngineTest::TearDown();
  }

  UpdateOutcome start(const std::string& port) {
    UpdateOutcome outcome = startUpdate({m_image.string(), port, {}});
    g_job.ClosePort();
    return outcome;
  }
  std::string tty(const std::string& name) { return (m_root / "dev" / name).string(); }

  fs::path m_root;
  fs::path m_image;
  kv::DeviceSources m_saved;
  std::unique_ptr<kv::SerialPort> m_spare;
  std::string m_opened;
  std::function<void()> m_beforeOpen;
};

TEST_F(IdentityStartTest, SelectorOpensTheDeviceItNames) {
  const UpdateOutcome outcome = start("serial:A50285BI");
  EXPECT_EQ(outcome.start, StartOutcome::Ready);
  EXPECT_EQ(m_opened, tty("ttyUSB0"));
  EXPECT_EQ(outcome.device, tty("ttyUSB0"));
  EXPECT_EQ(outcome.identity.usbId, "0403:6001");
  EXPECT_EQ(m_port->writes(), (std::vector<std::string>{"at\r", "!!download2cf\r"}));
  // The FTDI of the tree keeps its bytes for 16 ms: the update says so.
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_NE(outcome.warnings[0].find("16 ms"), std::string::npos);
}

TEST_F(IdentityStartTest, SelectorMatchingNothingOpensNothing) {
  const UpdateOutcome outcome = start("usb:0403:6015");
  EXPECT_EQ(outcome.start, StartOutcome::PortOpenFailed);
  EXPECT_FALSE(outcome.identityChanged);
  EXPECT_EQ(m_opened, "");
  EXPECT_NE(outcome.portError.find("usb:0403:6015 matches no port; found: " + tty("ttyUSB0")),
            std::string::npos)
      << outcome.portError;
}

TEST_F(IdentityStartTest, DeviceChangedBeforeTheHandshakeGetsNothing) {
  // Between the choice and the opening, another adapter took ttyUSB0's place.
  m_beforeOpen = [this] {
    const fs::path usb = m_root / "sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.4";
    writeFile(usb / "serial", "FT9XK2QZ\n");
  };
  const UpdateOutcome outcome = start("usb:0403:6001");
  EXPECT_EQ(outcome.start, StartOutcome::PortOpenFailed);
  EXPECT_TRUE(outcome.identityChanged);
  EXPECT_EQ(m_opened, tty("ttyUSB0"));
  EXPECT_TRUE(m_port->writes().empty());
  EXPECT_NE(outcome.portError.find("serial A50285BI at 1-1.4:1.0 when it was chosen and is now USB "
                                   "0403:6001 serial FT9XK2QZ"),
            std::string::npos)
      << outcome.portError;
  EXPECT_FALSE(m_port->isOpen());
}

TEST_F(IdentityStartTest, NamedPortIsOpenedAsBefore) {
  const UpdateOutcome outcome = start("COM1");
  EXPECT_EQ(outcome.start, StartOutcome::Ready);
  EXPECT_EQ(m_opened, "COM1");
  EXPECT_FALSE(outcome.identityChanged);
}

}  // namespace
}  // namespace kvtest
