// What a written profile stores for each slot, over a made-up sysfs, /dev
// and port directory.

#include "cli/station/station_profile_slots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_devices.h"
#include "testkit/device_tree.h"
#include "tests/support/scoped_env.h"

namespace kvcli {
namespace {

namespace fs = std::filesystem;
using kv::StableNameKind;
using kvtest::DeviceTree;
using kvtest::UsbAdapter;

const UsbAdapter kFtdi{"ttyUSB0", "1-1.4", "0403:6001", "FT232R", "FTDI", "A50285BI"};
// Two adapters of a batch that left the factory with one serial number.
const UsbAdapter kCloneA{"ttyUSB1", "1-2", "1a86:7523", "Serial A", "QinHeng", "0001"};
const UsbAdapter kCloneB{"ttyUSB2", "1-3", "1a86:7523", "Serial B", "QinHeng", "0001"};
const UsbAdapter kNoSerial{"ttyUSB3", "1-5", "067b:2303", "PL2303", "Prolific", ""};

class ProfileSlots : public testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::path(testing::TempDir()) /
             ("kv-profile-slots-" +
              std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(m_root);
    m_tree.emplace(m_root);
    for (const UsbAdapter& adapter : {kFtdi, kCloneA, kCloneB, kNoSerial}) {
      m_tree->plug(adapter);
    }
    m_tree->plugUart("ttyS0");
    m_tree->plugUart("ttyS4");
    fs::create_directories(m_root / "ports");
    m_ports.emplace("KVUPLOADER_PORTS", (m_root / "ports").string());
    kv::setDeviceSources(m_tree->sources());
    // COM1 and COM2 have no entry: COM1 stands for the UART ttyS0, COM2 for
    // a ttyS1 the machine does not have.
    map("COM3", dev("ttyUSB0"));
    map("COM4", dev("ttyUSB1"));
    map("COM6", dev("serial/by-path/" + DeviceTree::byPathName(kNoSerial)));
    map("COM7", dev("ttyS4"));
    map("COM8", dev("ttyUSB9"));  // an adapter unplugged since
    // A device sysfs knows nothing of (a pseudo-terminal) behind a link of
    // its own, as a simulated board or a fixture's udev rule makes.
    fs::create_directories(dev("pts"));
    std::ofstream(dev("pts/7")).put('\n');
    fs::create_symlink(dev("pts/7"), m_root / "slot1");
    map("COM9", "../slot1");
  }
  void TearDown() override {
    kv::setDeviceSources({});
    m_ports.reset();
    fs::remove_all(m_root);
  }
  void map(const std::string& name, const std::string& target) {
    fs::create_symlink(target, m_root / "ports" / name);
  }
  std::string dev(const std::string& below) const { return m_tree->path("dev/" + below); }

  fs::path m_root;
  std::optional<DeviceTree> m_tree;
  std::optional<kvtest::ScopedEnv> m_ports;
};

TEST_F(ProfileSlots, AComSlotIsStoredByTheMostLastingNameOfWhatItLeadsTo) {
  struct Case {
    std::string given;
    std::string stored;  // where the port map is the user's
    std::string storedWhereTheSystemNamesPorts;
    std::string ledTo;  // empty: nowhere
    StableNameKind kind;
  };
  const std::string cloneLink = dev("serial/by-id/" + DeviceTree::byIdName(kCloneA));
  const std::string socketLink = dev("serial/by-path/" + DeviceTree::byPathName(kNoSerial));
  const Case cases[] = {
      {"COM3", "usb:0403:6001:A50285BI", "usb:0403:6001:A50285BI", dev("ttyUSB0"),
       StableNameKind::Selector},
      // usb:1a86:7523:0001 would pick both clones.
      {"COM4", cloneLink, cloneLink, dev("ttyUSB1"), StableNameKind::ById},
      {"COM6", socketLink, socketLink, dev("ttyUSB3"), StableNameKind::ByPath},
      {"COM7", dev("ttyS4"), "COM7", dev("ttyS4"), StableNameKind::DevicePath},
      {"com1", dev("ttyS0"), "com1", dev("ttyS0"), StableNameKind::DevicePath},
      {"COM2", "COM2", "COM2", "", StableNameKind::DevicePath},
      {"COM8", "COM8", "COM8", "", StableNameKind::DevicePath},
      {"COM9", (m_root / "slot1").string(), "COM9", dev("pts/7"), StableNameKind::DevicePath},
      // Paths and selectors are the line's own choice.
      {dev("ttyUSB0"), dev("ttyUSB0"), dev("ttyUSB0"), "", StableNameKind::DevicePath},
      {"usb:dead:beef", "usb:dead:beef", "usb:dead:beef", "", StableNameKind::DevicePath},
  };
  for (const bool mapped : {true, false}) {
    for (const Case& c : cases) {
      const std::vector<ProfileSlot> slots = profileSlots({c.given}, mapped);
      ASSERT_EQ(slots.size(), 1u);
      const ProfileSlot& slot = slots.front();
      EXPECT_EQ(slot.given, c.given);
      EXPECT_EQ(slot.stored, mapped ? c.stored : c.storedWhereTheSystemNamesPorts)
          << c.given << (mapped ? " through a port map" : " named by the system");
      EXPECT_EQ(slot.ledTo, c.ledTo) << c.given;
      EXPECT_EQ(slot.kind, c.kind) << c.given;
      EXPECT_EQ(slot.comName,
                c.given.find('/') == std::string::npos && c.given.find(':') == std::string::npos)
          << c.given;
    }
  }
}

// The clone's selector picks it alone once its twin is gone.
TEST_F(ProfileSlots, ASelectorIsStoredOnlyWhenItPicksTheAdapterAlone) {
  m_tree->unplug(kCloneB);
  const std::vector<ProfileSlot> slots = profileSlots({"COM4"}, true);
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0].stored, "usb:1a86:7523:0001");
  EXPECT_EQ(slots[0].kind, StableNameKind::Selector);
}

TEST_F(ProfileSlots, TheWriterIsToldWhereEachComSlotLedAndWhatIsStored) {
  const std::vector<std::string> given = {"COM3", "COM7", "COM8", "usb:dead:beef", dev("ttyS0")};
  const std::vector<std::string> mapped = profileSlotLines(profileSlots(given, true), true);
  ASSERT_EQ(mapped.size(), 3u);
  EXPECT_EQ(mapped[0], "warning: the slot COM3 leads to " + dev("ttyUSB0") +
                           " through this user's port map; the profile names it "
                           "usb:0403:6001:A50285BI, the same adapter for every user and machine");
  EXPECT_EQ(mapped[1], "warning: the slot COM7 leads to " + dev("ttyS4") +
                           " through this user's port map; the profile names it " + dev("ttyS4") +
                           ", the same device for every user of this machine");
  EXPECT_EQ(mapped[2],
            "warning: the slot COM8 leads to no port now through this user's port map; the "
            "profile keeps it as COM8, and the station will wait for a port behind it in the "
            "port map of whoever runs it");

  // Where COMn is the system's own name, only a better name or none is said.
  const std::vector<std::string> named = profileSlotLines(profileSlots(given, false), false);
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0],
            "the profile names the slot COM3 usb:0403:6001:A50285BI, the same adapter for every "
            "user and machine");
  EXPECT_EQ(named[1],
            "warning: the slot COM8 leads to no port now; the profile keeps it as COM8, and the "
            "station will wait for a port behind it");
}

}  // namespace
}  // namespace kvcli
