/*
 * Drives the simulated device in memory: text goes into receive(), and the answers come back as
 * replies made of chunks, whose delays are compared rather than waited for. Session and the
 * DeviceDownload fixture send one line at a time and join the chunk bytes, while the table tests
 * first adjust a DeviceOptions through a small function. Image lines are accepted only after
 * "!!download2cf", and the faults that name a line count image lines from that command on.
 */
#include "sim/device.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "image/srecord.h"

namespace {

using kv::sim::Device;
using kv::sim::DeviceOptions;
using kv::sim::Micros;
using kv::sim::Reply;

// Delays, hang-up flags and the borders between writes are lost here; tests that care about them
// look at the replies themselves.
std::string joined(const std::vector<Reply>& replies) {
  std::string bytes;
  for (const Reply& reply : replies) {
    for (const kv::sim::Chunk& chunk : reply.chunks) {
      bytes += chunk.bytes;
    }
  }
  return bytes;
}

std::string record(int type, uint32_t address, std::vector<uint8_t> data = {}) {
  return kv::srec::formatSRecord(type, address, data);
}

// Three data lines of four bytes each, a count and an end record.
const std::string kLine1 = record(1, 0x0000, {1, 2, 3, 4});
// The addresses follow on without a gap (0, 4, 8), so the three lines form one block of 12 bytes.
const std::string kLine2 = record(1, 0x0004, {5, 6, 7, 8});
const std::string kLine3 = record(1, 0x0008, {9, 10, 11, 12});
const std::string kEnd = record(9, 0x0000);

// A device talked to one line at a time, as the uploader does.
class Session {
 public:
  explicit Session(DeviceOptions options = {}) : m_device(std::move(options)) {}
  // The bytes the device sends for `line` followed by CR.
  std::string send(const std::string& line) {
    m_replies = m_device.receive(line + "\r");
    return joined(m_replies);
  }
  // The next send() replaces these replies, so a reference into them must not be kept across it.
  const std::vector<Reply>& replies() const { return m_replies; }
  Device& device() { return m_device; }

 private:
  Device m_device;
  std::vector<Reply> m_replies;
};

// An empty `tweak` leaves the default options in place.
struct CommandCase {
  const char* name;
  std::function<void(DeviceOptions&)> tweak;
  std::string input;
  std::string expected;
};

// Input is given raw, with its line ends, because some cases are about them: the LF after a CR
// must not draw a second answer, and a command without CR draws none. The overlong line must cost
// a single ERROR and leave the next command working.
const CommandCase kCommands[] = {
    {"attention", {}, "at\r", "OK\r\n"},
    {"attention from a terminal", {}, "at\r\n", "OK\r\n"},
    {"attention without line end", [](DeviceOptions& o) { o.atNoCrlf = true; }, "at\r", "OK"},
    {"download", {}, "!!download2cf\r", "UPDATE READY\r\n"},
    {"download answered OK", [](DeviceOptions& o) { o.downloadReplyOk = true; }, "!!download2cf\r",
     "OK\r\n"},
    {"reset", {}, "!!reset\r", "OK\r\n"},
    {"unknown command", {}, "!!format\r", "ERROR\r\n"},
    {"upper-case attention", {}, "AT\r", "ERROR\r\n"},
    {"image line before the download", {}, "S9030000FC\r", "ERROR\r\n"},
    {"empty line before the download", {}, "\r", ""},
    {"no CR yet", {}, "at", ""},
    {"silent", [](DeviceOptions& o) { o.silent = true; }, "at\r!!download2cf\r", ""},
    {"overlong line, then attention", {}, std::string(100'000, 'S') + "\rat\r", "ERROR\r\nOK\r\n"},
    {"two commands in one read", {}, "at\r!!download2cf\r", "OK\r\nUPDATE READY\r\n"},
};

TEST(DeviceCommands, AnswerEveryCommand) {
  for (const CommandCase& command : kCommands) {
    SCOPED_TRACE(command.name);
    DeviceOptions options;
    // Calling an empty std::function would throw.
    if (command.tweak) {
      command.tweak(options);
    }
    Device device(options);
    EXPECT_EQ(joined(device.receive(command.input)), command.expected);
  }
}

TEST(DeviceCommands, LineArrivingByteByByteIsAnsweredAtItsCr) {
  Device device{DeviceOptions{}};
  EXPECT_TRUE(device.receive("a").empty());
  EXPECT_TRUE(device.receive("t").empty());
  const std::vector<Reply> replies = device.receive("xx\rat\r");
  ASSERT_EQ(replies.size(), 2u);
  // `end` is the index of the closing CR within this one receive() call: in "xx\rat\r" the CRs
  // stand at 2 and 5. The two bytes from the earlier calls are not counted.
  EXPECT_EQ(replies[0].end, 2u);  // "at" + "xx" is one unknown line
  EXPECT_EQ(replies[0].chunks[0].bytes, "ERROR\r\n");
  EXPECT_EQ(replies[1].end, 5u);
  EXPECT_EQ(replies[1].chunks[0].bytes, "OK\r\n");
}

TEST(DeviceCommands, GarbageNeverStopsTheDeviceFromAnswering) {
  // A fixed seed gives the same garbage on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    Device device{DeviceOptions{}};
    std::string garbage(random() % 5000, '\0');
    for (char& byte : garbage) {
      byte = static_cast<char>(random());
    }
    device.receive(garbage);
    // The leading CR closes whatever line the garbage left open. That line may get an answer of
    // its own, so only the end of the output is compared.
    EXPECT_TRUE(joined(device.receive("\rat\r")).ends_with("OK\r\n")) << "round " << round;
  }
}

// A test calls start() before send() or session(), since there is no session until then. Calling
// it again begins with a fresh device.
class DeviceDownload : public ::testing::Test {
 protected:
  void start(DeviceOptions options = {}) {
    m_session = std::make_unique<Session>(std::move(options));
    // A failed ASSERT leaves start() only; the calling test goes on.
    ASSERT_EQ(m_session->send("!!download2cf"), "UPDATE READY\r\n");
  }
  std::string send(const std::string& line) { return m_session->send(line); }
  // The writes of the reply to `line`, sent first thing in a download.
  const std::vector<kv::sim::Chunk>& chunksFor(DeviceOptions options, const std::string& line) {
    start(std::move(options));
    send(line);
    // This refers into the session's stored replies and holds until the next send() or start().
    return session().replies().front().chunks;
  }
  Session& session() { return *m_session; }

 private:
  std::unique_ptr<Session> m_session;
};

TEST_F(DeviceDownload, FlashesTheImageAndReportsSuccess) {
  start();
  EXPECT_EQ(send(record(0, 0, {'f', 'w'})), ".");
  // The first data line touches a sector not yet erased, so the erase and write messages come
  // before its ack. The next two lines fall in the same sector and get the ack alone.
  EXPECT_EQ(send(kLine1), "Sect Erase\r\nSect Write\r\n.");
  EXPECT_EQ(send(kLine2), ".");
  EXPECT_EQ(send(kLine3), ".");
  // A count record carries the number of data records, here 3, in its address field.
  EXPECT_EQ(send(record(5, 3)), ".");
  EXPECT_EQ(send(record(9, 0x0004)), ".DOWNLOAD SUCCESS\r\n");
  EXPECT_EQ(send("!!reset"), "OK\r\n");
  // The reply to the reset, not the one with the verdict, is checked for the flashed mark.
  EXPECT_TRUE(session().replies().front().flashed);
  EXPECT_EQ(session().device().image().byteCount(), 12u);
  // The file is rebuilt from the image, not copied from the input: three S1 lines become one S3
  // record of 12 bytes, the S9 end becomes S7 with the same start address 4, and the count record
  // is gone.
  EXPECT_EQ(session().device().flashedFile(),
            record(0, 0, {'f', 'w'}) + "\n" +
                record(3, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) + "\n" + record(7, 0x0004) +
                "\n");
}

TEST_F(DeviceDownload, EraseTakesItsTimeBeforeSectWriteAndTheAck) {
  DeviceOptions options;
  options.eraseTime = Micros(250'000);
  const std::vector<kv::sim::Chunk>& chunks = chunksFor(options, kLine1);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].delay, Micros(0));
  EXPECT_EQ(chunks[0].bytes, "Sect Erase\r\n");
  // The erase time sits on the second chunk, so the ack cannot arrive before the erase is over.
  EXPECT_EQ(chunks[1].delay, Micros(250'000));
  EXPECT_EQ(chunks[1].bytes, "Sect Write\r\n.");
}

TEST_F(DeviceDownload, EverySectorIsErasedOncePerDownload) {
  DeviceOptions options;
  options.sectorSize = 0x100;
  start(options);
  // 32 bytes from 0x01F0 end at 0x020F and so touch the sectors at 0x100 and 0x200: two erases,
  // one ack.
  const std::string acrossTwo = record(1, 0x01F0, std::vector<uint8_t>(32, 0xAA));
  const std::string erase = "Sect Erase\r\nSect Write\r\n";
  EXPECT_EQ(send(acrossTwo), erase + erase + ".");
  // 0x0210 lies in the sector at 0x200, which the line before has erased already.
  EXPECT_EQ(send(record(1, 0x0210, {1})), ".");
  EXPECT_EQ(send(record(1, 0x0300, {1})), erase + ".");
  EXPECT_EQ(send("!!download2cf"), "UPDATE READY\r\n");
  // A new download forgets which sectors were erased, so the same address costs an erase again.
  EXPECT_EQ(send(record(1, 0x0210, {1})), erase + ".");
}

TEST_F(DeviceDownload, ChecksumErrorIsReportedAndFailsTheDownload) {
  DeviceOptions options;
  // Sector size 0 turns the erase messages off, which leaves plain acks to compare.
  options.sectorSize = 0;
  start(options);
  std::string bad = kLine2;
  // Changes the last checksum digit whatever it was: 0 becomes 1, anything else becomes 0.
  bad.back() = bad.back() == '0' ? '1' : '0';
  EXPECT_EQ(send(kLine1), ".");
  EXPECT_EQ(send(bad), "SUM ERROR\r\n");
  EXPECT_FALSE(session().device().image().at(4).has_value());
  // The end record itself is still acknowledged; the earlier failure shows in the verdict.
  EXPECT_EQ(send(kEnd), ".DOWNLOAD ERROR\r\n");
}

// The lines fail in different ways: a wrong first letter, record type 4, a count of 4 with three
// bytes following, a digit that is not hexadecimal, too great a length, and text that is no
// record. Each gets a fresh device, so the failed verdict comes from that line alone.
TEST_F(DeviceDownload, MalformedLinesAreErrorsAndFailTheDownload) {
  for (const std::string& line :
       {std::string("X1130000"), std::string("S4030000FC"), std::string("S9040000FC"),
        std::string("S9030000FG"), std::string(2000, 'S'), std::string("at there")}) {
    SCOPED_TRACE(line.substr(0, 20));
    start();
    EXPECT_EQ(send(line), "ERROR\r\n");
    EXPECT_EQ(send(kEnd), ".DOWNLOAD ERROR\r\n");
  }
}

// An uploader that misses an ack sends the line again, so a repeat must be acknowledged without
// being counted or stored twice.
TEST_F(DeviceDownload, ResentLinesAndEmptyLinesAreHarmless) {
  DeviceOptions options;
  options.sectorSize = 0;
  start(options);
  EXPECT_EQ(send(kLine1), ".");
  EXPECT_EQ(send(kLine1), ".");
  EXPECT_EQ(send(""), ".");
  EXPECT_EQ(send(kLine2), ".");
  EXPECT_EQ(send(kLine2), ".");
  EXPECT_EQ(session().device().imageLine(), 3);
  EXPECT_EQ(session().device().image().byteCount(), 8u);
  EXPECT_EQ(send(kEnd), ".DOWNLOAD SUCCESS\r\n");
  // The end record can be repeated as well and brings the whole verdict again.
  EXPECT_EQ(send(kEnd), ".DOWNLOAD SUCCESS\r\n");
}

TEST_F(DeviceDownload, NewDownloadStartsFromAnEmptyImage) {
  start();
  send(kLine1);
  send(kEnd);
  EXPECT_EQ(send("at"), "OK\r\n");
  EXPECT_EQ(send("!!reset"), "OK\r\n");
  // The image outlives the reset and is cleared by the next download command.
  EXPECT_EQ(session().device().image().byteCount(), 4u);
  EXPECT_EQ(send(kLine2), "ERROR\r\n");  // no download in progress
  EXPECT_EQ(send("!!download2cf"), "UPDATE READY\r\n");
  EXPECT_EQ(session().device().image().byteCount(), 0u);
}

TEST_F(DeviceDownload, VerdictWaitsForItsDelayInAWriteOfItsOwn) {
  DeviceOptions options;
  options.verdictDelay = Micros(300'000);
  // The end record comes with no data before it, and the verdict is still a success.
  const std::vector<kv::sim::Chunk>& chunks = chunksFor(options, kEnd);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].bytes, ".");
  EXPECT_EQ(chunks[1].delay, Micros(300'000));
  EXPECT_EQ(chunks[1].bytes, "DOWNLOAD SUCCESS\r\n");
}

std::string banners() {
  std::string all;
  for (int i = 0; i < Device::kBannerCount; ++i) {
    all += Device::kBanner;
  }
  return all;
}

// `lines` and `expected` run in parallel and must have the same length.
struct FaultCase {
  const char* name;
  std::function<void(DeviceOptions&)> tweak;
  std::vector<std::string> lines;     // sent after "!!download2cf"
  std::vector<std::string> expected;  // the answer to each
};

// A repeated line keeps its number. A lost ack is lost once, so the repeat is answered, whereas an
// error set for a line comes back on each repeat in the table. Losing acks does not touch the
// verdict, which then arrives without its leading dot.
const FaultCase kFaults[] = {
    {"ack of line 2 lost once",
     [](DeviceOptions& o) { o.dropAcks = {2}; },
     {kLine1, kLine2, kLine2, kLine3},
     {".", "", ".", "."}},
    {"acks of lines 1 and 3 lost once",
     [](DeviceOptions& o) {
       o.dropAcks = {1, 3};
     },
     {kLine1, kLine1, kLine2, kLine3, kLine3},
     {"", ".", ".", "", "."}},
    {"every ack lost",
     [](DeviceOptions& o) { o.dropRate = 1.0; },
     {kLine1, kLine1, kEnd},
     {"", "", "DOWNLOAD SUCCESS\r\n"}},
    {"error at line 2",
     [](DeviceOptions& o) { o.errorAt = 2; },
     {kLine1, kLine2, kLine2, kLine3, kEnd},
     {".", "ERROR\r\n", "ERROR\r\n", ".", ".DOWNLOAD ERROR\r\n"}},
    {"sum error at line 3",
     [](DeviceOptions& o) { o.sumErrorAt = 3; },
     {kLine1, kLine2, kLine3, kEnd},
     {".", ".", "SUM ERROR\r\n", ".DOWNLOAD ERROR\r\n"}},
    {"no verdict", [](DeviceOptions& o) { o.noVerdict = true; }, {kLine1, kEnd}, {".", "."}},
    {"download error",
     [](DeviceOptions& o) { o.downloadError = true; },
     {kLine1, kEnd},
     {".", ".DOWNLOAD ERROR\r\n"}},
    {"erase hangs",
     [](DeviceOptions& o) {
       // The test sets the sector size to 0 before the tweak, and without sectors there would be
       // no erase to hang.
       o.sectorSize = 65536;
       o.eraseHang = true;
     },
     {kLine1, kLine1, kEnd},
     {"Sect Erase\r\n", "Sect Erase\r\n", ".DOWNLOAD ERROR\r\n"}},
    {"reset ignored",
     [](DeviceOptions& o) { o.ignoreReset = true; },
     {kLine1, kEnd, "at", "!!reset"},
     {".", ".DOWNLOAD SUCCESS\r\n", "OK\r\n", ""}},
    {"silent", [](DeviceOptions& o) { o.silent = true; }, {kLine1, kEnd, "at"}, {"", "", ""}},
    {"hang-up at line 2",
     [](DeviceOptions& o) { o.hangupAt = 2; },
     {kLine1, kLine2, kLine3, "at"},
     {".", "", "", ""}},
    {"mute from line 2",
     [](DeviceOptions& o) { o.muteAt = 2; },
     {kLine1, kLine2, kLine3, "at"},
     {".", "", "", ""}},
    {"chatter from line 2",
     [](DeviceOptions& o) { o.chatterAt = 2; },
     {kLine1, kLine2, kLine3, "at"},
     {".", banners(), "", ""}},
};

// The reply to the second image line, the first one acknowledged; no erases.
std::vector<kv::sim::Chunk> secondLineReply(DeviceOptions options) {
  options.sectorSize = 0;
  Session session(std::move(options));
  session.send("!!download2cf");
  EXPECT_EQ(session.send(kLine1), ".");
  session.send(kLine2);
  // The session ends with this function, so the chunks are returned as a copy; a device that stays
  // quiet gives an empty list.
  return session.replies().empty() ? std::vector<kv::sim::Chunk>{}
                                   : session.replies().front().chunks;
}

TEST(DeviceFaults, EachFaultChangesOnlyWhatItSays) {
  for (const FaultCase& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    DeviceOptions options;
    // Set before the tweak, so that a case which needs erases can choose its own size.
    options.sectorSize = 0;
    fault.tweak(options);
    Session session(options);
    session.send("!!download2cf");
    ASSERT_EQ(fault.lines.size(), fault.expected.size());
    for (size_t i = 0; i < fault.lines.size(); ++i) {
      EXPECT_EQ(session.send(fault.lines[i]), fault.expected[i]) << "line " << i + 1;
    }
  }
}

TEST(DeviceFaults, ChatterIsABannerEverySecond) {
  DeviceOptions options;
  options.chatterAt = 2;
  const std::vector<kv::sim::Chunk> chunks = secondLineReply(options);
  ASSERT_EQ(chunks.size(), static_cast<size_t>(Device::kBannerCount));
  for (const kv::sim::Chunk& chunk : chunks) {
    EXPECT_EQ(chunk.bytes, Device::kBanner);
    // The same delay on each banner means that a delay counts from the chunk before it, not from
    // the start of the reply.
    EXPECT_EQ(chunk.delay, Device::kBannerPeriod);
  }
}

// The fault table sees a hang-up only as missing bytes, the same as a mute device; the flag on the
// reply tells them apart.
TEST(DeviceFaults, HangUpIsAskedForAtTheLine) {
  DeviceOptions options;
  options.hangupAt = 1;
  Session session(options);
  session.send("!!download2cf");
  session.send(kLine1);
  ASSERT_EQ(session.replies().size(), 1u);
  EXPECT_TRUE(session.replies().front().hangUp);
}

TEST(DeviceFaults, NoiseFollowsEveryNthAckInItsOwnWrite) {
  DeviceOptions options;
  options.sectorSize = 0;
  // Every second ack is followed by noise: those of kLine2 and kEnd, but not those of kLine1 and
  // kLine3.
  options.noiseEvery = 2;
  Session session(options);
  session.send("!!download2cf");
  EXPECT_EQ(session.send(kLine1), ".");
  session.send(kLine2);
  const std::vector<kv::sim::Chunk>& chunks = session.replies().front().chunks;
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].bytes, ".");
  EXPECT_GT(chunks[1].delay, Micros(0));
  EXPECT_GE(chunks[1].bytes.size(), 20u);
  // Nothing the uploader could take for a reply: no ack, no line end, no token letter.
  EXPECT_EQ(chunks[1].bytes.find_first_not_of("x~#"), std::string::npos);
  EXPECT_EQ(session.send(kLine3), ".");
  const std::string verdict = ".DOWNLOAD SUCCESS\r\n";
  const std::string last = session.send(kEnd);
  // At the end record the noise comes after the verdict, so the verdict is compared as a prefix
  // and the rest only has to exist.
  EXPECT_EQ(last.substr(0, verdict.size()), verdict);
  EXPECT_GT(last.size(), verdict.size());
}

// Gives one character per line, 1 for an ack and 0 for a lost one. The addresses rise by 4, so no
// line looks like a repeat of the one before.
std::string ackPattern(double rate, uint64_t seed) {
  DeviceOptions options;
  options.sectorSize = 0;
  options.dropRate = rate;
  options.seed = seed;
  Session session(options);
  session.send("!!download2cf");
  std::string pattern;
  for (uint32_t line = 0; line < 200; ++line) {
    pattern += session.send(record(1, line * 4, {1, 2, 3, 4})) == "." ? '1' : '0';
  }
  return pattern;
}

TEST(DeviceFaults, RandomAckLossIsReproducibleBySeed) {
  const std::string first = ackPattern(0.5, 42);
  EXPECT_EQ(ackPattern(0.5, 42), first);
  EXPECT_NE(ackPattern(0.5, 43), first);
  const auto kept = std::count(first.begin(), first.end(), '1');
  // At a rate of 0.5, about 100 of the 200 acks should remain, with a standard deviation near 7.
  // The bounds lie more than five deviations away, so they catch a wrong rate and not an unlucky
  // seed.
  EXPECT_GT(kept, 60);
  EXPECT_LT(kept, 140);
  EXPECT_EQ(ackPattern(0.0, 42), std::string(200, '1'));
}

}  // namespace
