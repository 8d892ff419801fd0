// Port names on POSIX: "COMn" through the port directory or to /dev/ttyS<n-1>,
// paths as they stand, and what opening a name that leads nowhere reports.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/serial_port.h"
#include "tests/support/scoped_env.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using kvtest::ScopedEnv;

// Works in a fresh folder for each test. Entries in its port directories are symlinks, and
// removing the tree deletes the links without touching what they lead to, such as /dev/null.
class PortNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's in place, so it needs a string it may change;
    // afterwards templ holds the folder that was made.
    std::string templ = (fs::temp_directory_path() / "kvports-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    m_root = templ;
  }
  void TearDown() override { fs::remove_all(m_root); }

  // A port directory below the test's folder, with COMn entries linking to `target`.
  std::string makePortDir(const std::string& sub, std::initializer_list<int> ports,
                          const std::string& target = "/dev/null") {
    const fs::path dir = m_root / sub;
    fs::create_directories(dir);
    for (int n : ports) {
      fs::create_symlink(target, dir / ("COM" + std::to_string(n)));
    }
    return dir.string();
  }

  fs::path m_root;
};

// The directory has entries for COM5 and COM12, and those names resolve to the entry's own path,
// not to its target. Other valid numbers fall back to /dev/ttyS<n-1>: COM3 gives ttyS2. The entry
// is found for com5 as well, under its upper-case file name. A slash makes a name a path that is
// passed through, so ports/COM3 stands while ttyUSB0 is refused.
TEST_F(PortNames, ResolveTable) {
  const std::string dir = makePortDir("ports", {5});
  fs::create_symlink(m_root / "unplugged", fs::path(dir) / "COM12");
  ScopedEnv ports("KVUPLOADER_PORTS", dir);
  const struct {
    const char* name;
    std::string expected;  // empty: not a port name
  } cases[] = {
      {"COM1", "/dev/ttyS0"},
      {"COM3", "/dev/ttyS2"},
      {"com7", "/dev/ttyS6"},
      {"Com10", "/dev/ttyS9"},
      {"COM256", "/dev/ttyS255"},
      {"COM5", dir + "/COM5"},
      {"com5", dir + "/COM5"},
      {"COM12", dir + "/COM12"},  // a dangling entry still counts
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"ports/COM3", "ports/COM3"},
      {"COM0", ""},
      {"COM257", ""},
      {"COM1000", ""},
      {"COM03", ""},
      {"COMx", ""},
      {"COM", ""},
      {"COM3 ", ""},
      {"LPT1", ""},
      {"ttyUSB0", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolvePortName(c.name), c.expected) << '"' << c.name << '"';
  }
}

// Each candidate directory except the empty one has a COM4, so the resolved path shows which
// directory was picked. KVUPLOADER_PORTS comes first, then XDG_CONFIG_HOME, then .config under
// HOME. A relative XDG_CONFIG_HOME is passed over. The choice is final: an empty first directory
// leads to /dev/ttyS3, not on to the next directory.
TEST_F(PortNames, PortDirectoryIsChosenInOrder) {
  const std::string kvDir = makePortDir("kv", {4});
  const std::string xdgDir = makePortDir("xdg/kvuploader/ports", {4});
  const std::string homeDir = makePortDir("home/.config/kvuploader/ports", {4});
  const std::string emptyDir = makePortDir("empty", {});
  const std::string xdg = (m_root / "xdg").string();
  const std::string home = (m_root / "home").string();
  using Env = std::optional<std::string>;
  const struct {
    Env kv, xdg, home;
    std::string expected;
  } cases[] = {
      {kvDir, xdg, home, kvDir + "/COM4"},
      {std::nullopt, xdg, home, xdgDir + "/COM4"},
      {std::nullopt, std::nullopt, home, homeDir + "/COM4"},
      {std::nullopt, "relative/xdg", home, homeDir + "/COM4"},
      {std::nullopt, std::nullopt, std::nullopt, "/dev/ttyS3"},
      {emptyDir, xdg, home, "/dev/ttyS3"},  // the chosen directory has no entry
  };
  for (const auto& c : cases) {
    // Each row sets or clears all three variables, so the settings of whoever runs the tests
    // cannot decide a result.
    ScopedEnv a("KVUPLOADER_PORTS", c.kv);
    ScopedEnv b("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv d("HOME", c.home);
    EXPECT_EQ(resolvePortName("COM4"), c.expected);
  }
}

TEST_F(PortNames, OpenFailuresSayWhatAndWhere) {
  // COM9 has an entry whose target is missing. The message must name the entry's path, which is
  // where the user would look to mend the link.
  const std::string dir = makePortDir("ports", {9}, (m_root / "unplugged").string());
  const std::string plainFile = (m_root / "plain").string();
  std::ofstream(plainFile) << "not a tty";
  ScopedEnv ports("KVUPLOADER_PORTS", dir);
  // The rows separate three failures: a path or entry that leads nowhere is NotFound, a name that
  // cannot be resolved is InvalidName, and a file that exists but is no terminal is Io.
  const struct {
    std::string name;
    PortError error;
    std::string named;  // must appear in the message
  } cases[] = {
      {(m_root / "no-such-tty").string(), PortError::NotFound, (m_root / "no-such-tty").string()},
      {"COM9", PortError::NotFound, dir + "/COM9"},
      {"COMx", PortError::InvalidName, "COMx"},
      {plainFile, PortError::Io, plainFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PortOpenResult opened = openSerialPort(c.name);
    EXPECT_FALSE(opened.port);
    EXPECT_EQ(opened.error, c.error) << opened.message;
    EXPECT_NE(opened.message.find(c.named), std::string::npos) << opened.message;
  }
}

}  // namespace
}  // namespace kv
