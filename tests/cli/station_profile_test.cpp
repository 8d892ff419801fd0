/*
 * Tests station profiles, the JSON files that lock an image by its SHA-256 and fix the slots and
 * other settings of a station. applyStationProfile lays a profile over options that may already
 * hold command line values, and stationProfileText goes the other way; a round trip joins the two.
 * Further tests call runMain with string streams as its console, to see refusals and written
 * profiles as a user would. They share a fixture that makes a folder with a small firmware image
 * and its hash, and the profiles refer to both.
 */
#include "cli/station/station_profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/single/run.h"
#include "image/image_facts.h"
#include "platform/console.h"
#include "platform/serial_devices.h"
#include "testkit/device_tree.h"
#include "testkit/test_image.h"
#include "tests/support/scoped_env.h"

namespace kvcli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class StationProfile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable buffer and the string then holds
    // the real folder name. A new folder each time keeps tests that run in parallel apart.
    std::string pattern = testing::TempDir() + "kv-profile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    m_image = m_dir + "/fw.mot";
    writeFirmware("KQ-FW 1.0", 8);
    m_sha = kv::image::readImageFacts(m_image).sha256;
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a missing
    // or short hash. 64 is the length of a SHA-256 in hex digits.
    ASSERT_EQ(m_sha.size(), 64u);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Rewrites the image in place and leaves m_sha alone. Tests rely on that to have an image that
  // no longer matches the locked hash. The assertion returns from this helper only, not from the
  // test that called it.
  void writeFirmware(const std::string& header, int records) {
    kvtest::TestImage image;
    image.header = header;
    image.records = records;
    ASSERT_TRUE(kvtest::writeImage(m_image, image));
  }
  // Makes the folders on the way to the file and replaces a file already there. The temporary
  // stream is closed at the end of its statement, so the file is complete when the path is
  // returned.
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = m_dir + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A good profile with `change` laid over it (a null value drops the key).
  std::string profileWith(const json& change) {
    json profile = {{"image", "fw.mot"}, {"sha256", m_sha}, {"slots", {"COM3", "COM4"}}};
    // A merge patch replaces a list as a whole rather than joining the two, so a change to "slots"
    // leaves nothing of COM3 and COM4 behind. The file name is the same on each call, and a later
    // profile overwrites the earlier one.
    profile.merge_patch(change);
    return write("station.json", profile.dump());
  }

  std::string m_dir;
  std::string m_image;
  std::string m_sha;
};

TEST_F(StationProfile, RefusesBadProfilesNamingTheKeyOrFile) {
  struct Case {
    json change;
    // Part of the expected error, not the whole of it.
    std::string message;
  };
  // Each change breaks one thing in an otherwise good profile, so the refusal can only come from
  // that. For numbers, both the JSON type and the range count: "2" as text, 1.5, -1 and 100 are
  // all refused as retries. The 63 zeros with a g have the right length and fail on the digit
  // alone. The image "." resolves to the profile's own folder, which exists but is no regular
  // file.
  const Case cases[] = {
      {{{"imgae", "fw.mot"}}, "unknown key \"imgae\""},
      {{{"retries", "2"}}, "\"retries\" must be a whole number, 0 to 99"},
      {{{"retries", -1}}, "\"retries\" must be a whole number"},
      {{{"retries", 1.5}}, "\"retries\" must be a whole number"},
      {{{"retries", 100}}, "\"retries\" must be a whole number, 0 to 99"},
      {{{"slots", "COM3"}}, "\"slots\" must be a list of port names"},
      {{{"slots", json::array()}}, "\"slots\" must be a list"},
      {{{"slots", {"COM3", 4}}}, "\"slots\" must be a list"},
      {{{"slots", {"COM3", ""}}}, "\"slots\" must be a list"},
      {{{"recordRequired", "yes"}}, "\"recordRequired\" must be true or false"},
      {{{"rearm", "auto"}}, "\"rearm\" must be \"unplug\", or the seconds"},
      {{{"rearm", -5}}, "\"rearm\" must be \"unplug\""},
      {{{"rearm", 3601}}, "\"rearm\" must be \"unplug\""},
      {{{"record", true}}, "\"record\" must be the record file's path, or false"},
      {{{"image", 5}}, "\"image\" must be a string"},
      {{{"logDir", ""}}, "\"logDir\" must be a string, not empty"},
      {{{"stationName", json::object()}}, "\"stationName\" must be a string"},
      {{{"dashboard", "localhost:x"}}, "\"dashboard\" must be a port up to 65535"},
      {{{"dashboard", -80}}, "\"dashboard\" must be a port"},
      {{{"sha256", "abc"}}, "\"sha256\" must be the image's SHA-256"},
      {{{"sha256", std::string(63, '0') + "g"}}, "\"sha256\" must be the image's SHA-256"},
      {{{"sha256", nullptr}}, "no \"sha256\": a profile locks the image"},
      {{{"image", nullptr}}, "no \"image\""},
      {{{"slotsFrom", "ports.txt"}}, "\"slots\" and \"slotsFrom\" cannot be combined"},
      {{{"image", "gone.mot"}}, "/gone.mot named by the profile "},
      {{{"image", "."}}, " is not a regular file"},
      {{{"sha256", std::string(64, '0')}}, "/fw.mot has changed: its SHA-256 is now "},
      {{{"header", "KQ-FW 2.0"}},
       "has the S0 header \"KQ-FW 1.0\", not the expected \"KQ-FW 2.0\""},
  };
  for (const Case& test : cases) {
    const std::string path = profileWith(test.change);
    // Fresh options for each case, since values left from an earlier one would count as given on
    // the command line.
    Options options;
    std::string error;
    EXPECT_FALSE(applyStationProfile(path, options, error)) << test.change;
    EXPECT_NE(error.find(test.message), std::string::npos) << test.change << "\n" << error;
    // A refusal must not leave half a profile in the options, even when the fault is found late,
    // as with a changed image.
    EXPECT_TRUE(options.image.empty() && options.ports.empty()) << "options changed on refusal";
  }
}

TEST_F(StationProfile, RefusesFilesThatAreNoProfile) {
  // JSON parsers commonly keep one of two equal keys without a word, so the doubled "image" needs
  // a check of its own. The folder as a profile is a separate case from the missing file: on Linux
  // a folder can be opened for reading, and the error comes only with the read.
  const std::pair<std::string, std::string> cases[] = {
      {write("p1.json", "{\"image\": \"fw.mot\", "), "p1.json: not JSON ("},
      {write("p2.json", "[\"fw.mot\"]"), "p2.json: not a JSON object"},
      {write("p3.json", "{\"image\": \"fw.mot\", \"image\": \"other.mot\"}"),
       "p3.json: the key \"image\" is there twice"},
      {m_dir + "/none.json", "cannot read the profile " + m_dir + "/none.json: "},
      {m_dir, "cannot read the profile " + m_dir + ": "},
  };
  for (const auto& [path, message] : cases) {
    Options options;
    std::string error;
    EXPECT_FALSE(applyStationProfile(path, options, error));
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST_F(StationProfile, MissingImageIsNamedWithItsFolderFromTheProfile) {
  Options options;
  std::string error;
  // The profile says just "gone.mot"; the message must show where that was looked for, so the
  // whole text is compared.
  EXPECT_FALSE(applyStationProfile(profileWith({{"image", "gone.mot"}}), options, error));
  EXPECT_EQ(error, "the image " + m_dir + "/gone.mot named by the profile " + m_dir +
                       "/station.json does not exist");
}

TEST_F(StationProfile, RelativePathsAreTakenFromTheProfilesFolder) {
  // "../fw.mot" seen from the bench folder has to come out as the plain path of m_image, with the
  // ".." resolved, because the check below compares strings.
  const std::string path = write("bench/station.json", json{{"image", "../fw.mot"},
                                                            {"sha256", m_sha},
                                                            {"slotsFrom", "ports.txt"},
                                                            {"record", "records/updates.jsonl"},
                                                            {"logDir", "/var/tmp/kv-logs"}}
                                                           .dump());
  const fs::path before = fs::current_path();
  // From the root folder, a path wrongly taken from the working folder would come out different.
  fs::current_path("/");
  Options options;
  std::string error;
  const bool applied = applyStationProfile(path, options, error);
  // The working folder belongs to the whole process, so it is put back before the assertion, which
  // would leave the test early on failure.
  fs::current_path(before);
  ASSERT_TRUE(applied) << error;
  EXPECT_EQ(options.image, m_image);
  // No ports.txt exists here: applying the profile only resolves the list's path and does not read
  // the list.
  EXPECT_EQ(options.portsFrom, m_dir + "/bench/ports.txt");
  EXPECT_EQ(options.recordPath, m_dir + "/bench/records/updates.jsonl");
  EXPECT_EQ(options.logDir, "/var/tmp/kv-logs");
  EXPECT_EQ(options.imageSha256, m_sha);
}

// The profile holds what it sets; the command line fills in what it leaves
// out and may repeat the profile's values, but not change them.
TEST_F(StationProfile, CommandLineMayNotChangeWhatTheProfileSets) {
  struct Case {
    // A plain function pointer, which a lambda can become only if it captures nothing; that is why
    // the folder is passed in as a parameter.
    void (*line)(Options&, const std::string& dir);
    std::string refusal;  // empty: accepted
  };
  // Values are compared by meaning where the spelling may vary: "/./fw.mot" names the profile's
  // image and is accepted. A part of the slots, such as COM3 alone, counts as a different value,
  // and so does a port list when the profile names slots.
  const Case cases[] = {
      {[](Options& o, const std::string& dir) { o.image = dir + "/other.mot"; }, "the image"},
      {[](Options& o, const std::string& dir) { o.image = dir + "/./fw.mot"; }, ""},
      {[](Options& o, const std::string&) { o.retries = 3; }, "--retry"},
      {[](Options& o, const std::string&) { o.retries = 2; }, ""},
      {[](Options& o, const std::string&) { o.ports = {"COM3"}; }, "--port"},
      {[](Options& o, const std::string&) {
         o.ports = {"COM3", "COM4"};
       },
       ""},
      {[](Options& o, const std::string&) { o.portsFrom = "ports.txt"; }, "--ports-from"},
      {[](Options& o, const std::string&) { o.noRecord = true; }, "--record/--no-record"},
      {[](Options& o, const std::string&) { o.rearmAfterSeconds = 5; }, "--rearm"},
      {[](Options& o, const std::string&) { o.recordRequired = true; }, ""},
      {[](Options& o, const std::string&) { o.stationName = "bench-9"; }, "--station-name"},
      {[](Options& o, const std::string&) { o.dashboard = "8081"; }, "--dashboard"},
      {[](Options& o, const std::string&) { o.dashboard = "8080"; }, ""},
      {[](Options& o, const std::string&) { o.logDir = "logs"; }, ""},  // not in the profile
  };
  for (const Case& test : cases) {
    // The profile sets "rearm" to "unplug", so any number of seconds on the command line
    // contradicts it. It says nothing of logDir, which the command line may therefore choose.
    const std::string path = profileWith({{"retries", 2},
                                          {"rearm", "unplug"},
                                          {"record", "r.jsonl"},
                                          {"stationName", "bench-1"},
                                          {"dashboard", 8080},
                                          {"recordRequired", true}});
    Options options;
    // The command line's values must be in the options before the profile is applied, because the
    // comparison is made against what is already there.
    test.line(options, m_dir);
    std::string error;
    const bool applied = applyStationProfile(path, options, error);
    EXPECT_EQ(applied, test.refusal.empty()) << test.refusal << error;
    if (!applied) {
      EXPECT_NE(error.find(test.refusal + " on the command line differs"), std::string::npos)
          << error;
      EXPECT_NE(error.find(path), std::string::npos) << error;
    } else {
      EXPECT_EQ(options.retries, 2);
      EXPECT_EQ(options.ports, (std::vector<std::string>{"COM3", "COM4"}));
      // The single port is set as well, to the first of the slots.
      EXPECT_EQ(options.port, "COM3");
      EXPECT_EQ(options.recordPath, m_dir + "/r.jsonl");
      EXPECT_EQ(options.stationName, "bench-1");
      // The profile holds the number 8080 and the options hold text, so the number is turned into
      // "8080" before it is compared or stored.
      EXPECT_EQ(options.dashboard, "8080");
      EXPECT_TRUE(options.recordRequired);
    }
  }
}

// Compares field by field without stopping, so one run shows every field that got lost. A setting
// added to profiles needs a line here, or the round trip will not notice when it is dropped.
void expectSameProfileFields(const Options& got, const Options& want) {
  EXPECT_EQ(got.image, want.image);
  EXPECT_EQ(got.imageSha256, want.imageSha256);
  EXPECT_EQ(got.expectedHeader, want.expectedHeader);
  EXPECT_EQ(got.ports, want.ports);
  EXPECT_EQ(got.portsFrom, want.portsFrom);
  EXPECT_EQ(got.recordPath, want.recordPath);
  EXPECT_EQ(got.noRecord, want.noRecord);
  EXPECT_EQ(got.logDir, want.logDir);
  EXPECT_EQ(got.retries, want.retries);
  EXPECT_EQ(got.rearmAfterSeconds, want.rearmAfterSeconds);
  EXPECT_EQ(got.stationName, want.stationName);
  EXPECT_EQ(got.dashboard, want.dashboard);
}

TEST_F(StationProfile, WrittenProfileReadsBackToTheSameOptions) {
  Options slots;
  slots.image = m_image;
  slots.ports = {"COM3", "usb:0403:6001:A50285BI", "/dev/ttyUSB2"};
  slots.recordPath = m_dir + "/records/updates.jsonl";
  slots.logDir = m_dir + "/logs";
  slots.retries = 2;
  slots.rearmAfterSeconds = 5;
  // The quotation marks have to be escaped in the JSON and the two-byte UTF-8 letter has to
  // survive it.
  slots.stationName = "bench \"3\" \xc3\xa9";
  slots.expectedHeader = "KQ-FW 1.0";
  slots.dashboard = "0.0.0.0:8080";
  // Takes the other branches: a port list instead of slots, no record, and defaults for the rest,
  // which must read back as defaults too.
  Options listed;
  listed.image = m_image;
  listed.portsFrom = m_dir + "/ports.txt";
  listed.noRecord = true;
  // A copy rather than a reference, because the expected hash is filled in below.
  for (Options want : {slots, listed}) {
    std::string text;
    std::string error;
    ASSERT_TRUE(stationProfileText(want, text, error)) << error;
    Options got;
    // Starts from empty options, so what is found in them afterwards came from the profile or is a
    // default.
    ASSERT_TRUE(applyStationProfile(write("written.json", text), got, error)) << error << text;
    want.imageSha256 = m_sha;  // taken when the profile was written
    expectSameProfileFields(got, want);
  }
}

TEST_F(StationProfile, WrittenPathsAreAbsolute) {
  const fs::path before = fs::current_path();
  // Makes the relative names below resolve to the test's folder. A written profile must not depend
  // on the folder it was written from, as reading takes relative paths from the profile's own
  // folder.
  fs::current_path(m_dir);
  Options options;
  options.image = "fw.mot";
  options.ports = {"COM3"};
  options.logDir = "logs";
  std::string text;
  std::string error;
  const bool written = stationProfileText(options, text, error);
  fs::current_path(before);
  ASSERT_TRUE(written) << error;
  const json profile = json::parse(text);
  EXPECT_EQ(profile["image"], m_image);
  EXPECT_EQ(profile["logDir"], m_dir + "/logs");
  // Rearming and the record requirement are written out even when left at their defaults.
  EXPECT_EQ(profile["rearm"], "unplug");
  EXPECT_EQ(profile["recordRequired"], false);
  EXPECT_FALSE(profile.contains("record"));  // the default place
}

TEST_F(StationProfile, ImageChangedAfterLockingIsNamedWithWhatDiffers) {
  Options options;
  std::string error;
  // Applying the profile fills in the locked hash and the expected header, which
  // stationImageUnchanged then compares with the file as it is now.
  ASSERT_TRUE(applyStationProfile(profileWith({{"header", "KQ-FW 1.0"}}), options, error)) << error;
  EXPECT_TRUE(stationImageUnchanged(options, error)) << error;

  // Nine records instead of eight change the bytes but not the header, so the hash is the only
  // thing that can differ.
  writeFirmware("KQ-FW 1.0", 9);
  const std::string changedSha = kv::image::readImageFacts(m_image).sha256;
  EXPECT_FALSE(stationImageUnchanged(options, error));
  EXPECT_EQ(error, "the image " + m_image + " has changed: its SHA-256 is now " + changedSha +
                       ", not the locked " + m_sha);
  std::string text;
  // The options still carry the old hash, so writing a profile is refused. With no hash set, as in
  // the round trip above, the current one is taken.
  EXPECT_FALSE(stationProfileText(options, text, error)) << "a changed image locked again";

  // The same bytes a profile locked, but the header is not the one expected.
  writeFirmware("KQ-FW 2.0", 8);
  // With the hash brought up to date the first comparison holds and the header check is reached.
  options.imageSha256 = kv::image::readImageFacts(m_image).sha256;
  EXPECT_FALSE(stationImageUnchanged(options, error));
  EXPECT_EQ(error, "the image " + m_image +
                       " has the S0 header \"KQ-FW 2.0\", not the expected \"KQ-FW 1.0\"");
  // An image without a header gets its own wording instead of an empty name in quotation marks.
  writeFirmware("", 8);
  options.imageSha256 = kv::image::readImageFacts(m_image).sha256;
  EXPECT_FALSE(stationImageUnchanged(options, error));
  EXPECT_NE(error.find(" has no S0 header, not the expected \"KQ-FW 1.0\""), std::string::npos);

  fs::remove(m_image);
  EXPECT_FALSE(stationImageUnchanged(options, error));
  // rfind with position 0 tests for a prefix; the reason that follows comes from the system and is
  // not compared.
  EXPECT_EQ(error.rfind("cannot read the image " + m_image + ": ", 0), 0u) << error;
}

// An image with a fault the check refuses would fail every board without a
// byte sent: it is neither locked in a profile nor started, and the refusal
// names the line.
TEST_F(StationProfile, AnImageTheCheckRefusesIsNeitherLockedNorStarted) {
  kvtest::TestImage image;
  image.header = "KQ-FW 1.0";
  image.records = 8;
  std::string text = kvtest::imageText(image);
  size_t line3 = 0;
  // Steps over two line ends, which leaves line3 at the first character of the third line.
  for (int i = 0; i < 2; ++i) {
    line3 = text.find('\n', line3) + 1;
  }
  // This counts on lines that end in a bare newline; with a carriage return before it, the
  // character changed would not be a digit.
  const size_t sum = text.find('\n', line3) - 1;  // the checksum's last digit
  // Changes the digit to a different one in either case, so the record keeps its length and valid
  // hex digits and only its sum is wrong.
  text[sum] = text[sum] == '0' ? '1' : '0';
  write("fw.mot", text);
  const std::string profile = m_dir + "/station.json";
  const struct {
    // Views, not copies: the profile path they point to has to outlive the table.
    std::vector<std::string_view> extra;
    const char* says;
  } cases[] = {
      {{"--write-profile", profile}, "no profile is written with it"},
      {{}, "the station starts no board with it"},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> args = {"--station", "--port", "COM3", "--no-record"};
    // The extra options go in before the image, which stays the last argument.
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back(m_image);
    std::ostringstream out;
    std::ostringstream err;
    Console console{out, err};
    // A faulty image has a status of its own, 20, apart from the 1 given for the unusable records
    // and slots below.
    EXPECT_EQ(runMain(args, console), 20) << err.str();
    // The number after the path is the line that was damaged.
    EXPECT_NE(err.str().find(m_image + ":3: "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(profile));
  }
}

// A record that cannot take a line is found before any slot starts.
TEST_F(StationProfile, ARecordThatCannotBeWrittenStartsNoSlot) {
  write("plain.txt", "not a folder");
  // A folder in the record's place and a plain file in its folder's place fail for any user,
  // whereas missing write permission would not stop a test run as root.
  fs::create_directory(m_dir + "/folder.jsonl");
  const std::string records[] = {m_dir + "/folder.jsonl", m_dir + "/plain.txt/updates.jsonl"};
  for (const std::string& record : records) {
    const std::vector<std::string_view> args = {"--station", "--port", "COM3",
                                                "--record",  record,   m_image};
    std::ostringstream out;
    std::ostringstream err;
    Console console{out, err};
    // The image is good here, so the refusal is due to the record alone.
    EXPECT_EQ(runMain(args, console), 1) << err.str();
    EXPECT_NE(err.str().find("the record cannot be written ("), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("the station starts no board without it"), std::string::npos);
  }
}

// A record required and none asked for cannot both hold.
TEST_F(StationProfile, ARecordRequiredWithNoRecordIsRefused) {
  // Both options are valid by themselves; just the pair is refused, with a usage status of 1.
  const std::vector<std::string_view> args = {"--station",         "--port", "COM3", "--no-record",
                                              "--record-required", m_image};
  std::ostringstream out;
  std::ostringstream err;
  Console console{out, err};
  EXPECT_EQ(runMain(args, console), 1) << err.str();
  EXPECT_NE(err.str().find("--record-required needs a record"), std::string::npos) << err.str();
}

// A slot that can never be a port is refused before any slot starts,
// instead of waiting for ever.
TEST_F(StationProfile, ASlotThatCanNeverBeAPortIsRefused) {
  // The two COM names are refused for their numbers, while the image and the folder exist but are
  // a plain file and a directory. A slot that merely has no port behind it yet is different: the
  // next test keeps COM4 with a warning.
  const std::string slots[] = {"COM300", "COM0", "/dev/nul", m_image, m_dir};
  for (const std::string& slot : slots) {
    const std::vector<std::string_view> args = {"--station", "--port", slot, "--no-record",
                                                m_image};
    std::ostringstream out;
    std::ostringstream err;
    Console console{out, err};
    EXPECT_EQ(runMain(args, console), 1) << err.str();
    EXPECT_NE(err.str().find(slot + " can never be a port"), std::string::npos) << err.str();
  }
}

// A profile's COMn slot depends on the port map of whoever runs it: the
// profile names the adapter it leads to now, or keeps a slot that leads
// nowhere and says so, and the station takes the profile as written.
TEST_F(StationProfile, AComSlotInAWrittenProfileNamesItsAdapter) {
  // The made-up device tree lies inside the test's folder, so TearDown removes it along with the
  // rest.
  kvtest::DeviceTree tree(m_dir + "/tree");
  tree.plug({"ttyUSB0", "1-1.4", "0403:6001", "FT232R", "FTDI", "A50285BI"});
  // The station refuses a slot that is a plain file; a FIFO stands in for the node.
  fs::remove(tree.path("dev/ttyUSB0"));
  // mkfifo fails if the name is taken, which is why the tree's own entry is removed first.
  ASSERT_EQ(::mkfifo(tree.path("dev/ttyUSB0").c_str(), 0600), 0);
  fs::create_directories(m_dir + "/ports");
  // The port map is a folder of links named after the ports. COM3 gets one and COM4 does not,
  // which makes COM4 the slot that leads nowhere.
  fs::create_symlink(tree.path("dev/ttyUSB0"), m_dir + "/ports/COM3");
  kvtest::ScopedEnv ports("KVUPLOADER_PORTS", m_dir + "/ports");
  kv::setDeviceSources(tree.sources());
  const std::string profile = m_dir + "/station.json";
  // One slot of each kind: a COM name with an adapter behind it, one without, and a path that is
  // to be stored as given.
  const std::vector<std::string_view> args = {
      "--station",   "--port",          "COM3",  "--port", "COM4", "--port", "/dev/ttyUSB2",
      "--no-record", "--write-profile", profile, m_image};
  std::ostringstream out;
  std::ostringstream err;
  Console console{out, err};
  const int status = runMain(args, console);
  // The device sources hold for the whole process, so they are put back as soon as the run is
  // over.
  kv::setDeviceSources({});
  // A slot that leads nowhere earns a warning but does not stop the profile from being written.
  EXPECT_EQ(status, 0) << err.str();
  const std::vector<std::string> stored = {"usb:0403:6001:A50285BI", "COM4", "/dev/ttyUSB2"};
  std::ifstream file(profile);
  EXPECT_EQ(json::parse(file).at("slots"), stored);
  EXPECT_NE(err.str().find("warning: the slot COM3 leads to " + tree.path("dev/ttyUSB0") +
                           " through this user's port map; the profile names it "
                           "usb:0403:6001:A50285BI, the same adapter for every user and machine\n"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("warning: the slot COM4 leads to no port now"), std::string::npos)
      << err.str();
  // A path is already independent of the port map, so nothing is said about it.
  EXPECT_EQ(err.str().find("/dev/ttyUSB2"), std::string::npos) << err.str();

  Options options;
  std::string error;
  // The made-up devices are gone from the sources by now, so the slots have to come back as the
  // text in the profile, without being looked up again.
  EXPECT_TRUE(applyStationProfile(profile, options, error)) << error;
  EXPECT_EQ(options.ports, stored);
}

// A profile written from a port list keeps the list's file, which the line
// edits, rather than the ports it held when the profile was written.
TEST_F(StationProfile, AProfileWrittenFromAPortListNamesTheList) {
  // The list's path is absolute already, so the profile can be expected to hold it unchanged.
  const std::string list = write("ports.txt", "/dev/ttyUSB4\n/dev/ttyUSB5\n");
  const std::string profile = m_dir + "/station.json";
  const std::vector<std::string_view> args = {
      "--station", "--ports-from", list, "--no-record", "--write-profile", profile, m_image};
  std::ostringstream out;
  std::ostringstream err;
  Console console{out, err};
  // Without a written file the parse below would throw, so the test ends here on failure.
  ASSERT_EQ(runMain(args, console), 0) << err.str();
  std::ifstream file(profile);
  const json written = json::parse(file);
  // A missing key falls back to the empty text and fails the comparison with the profile printed,
  // instead of throwing.
  EXPECT_EQ(written.value("slotsFrom", ""), list) << written.dump();
  // Both keys together would make a profile that is refused when it is read.
  EXPECT_FALSE(written.contains("slots")) << written.dump();
}

}  // namespace
}  // namespace kvcli
