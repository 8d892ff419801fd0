// kvsim itself, over a real pseudo-terminal, as the uploader meets it.

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/sim/kvsim_process.h"

namespace {

using kv::simtest::KvsimProcess;
using kv::simtest::PtyClient;
using kv::simtest::readFile;
using std::chrono::milliseconds;

constexpr milliseconds kReplyLimit{2000};

std::string attention(PtyClient& client) {
  client.send("at\r");
  return client.readUntil("\n", kReplyLimit);
}

TEST(KvsimOverPty, AnswersAttention) {
  KvsimProcess sim({});
  ASSERT_FALSE(sim.slavePath().empty());
  PtyClient client(sim.slavePath());
  ASSERT_TRUE(client.isOpen());
  ASSERT_TRUE(client.send("at\r"));
  EXPECT_EQ(client.readUntil("\n", kReplyLimit), "OK\r\n");
  EXPECT_EQ(sim.terminate(), 0);
}

// One image line after the other, each waited for as the uploader does.
std::string sendImage(PtyClient& client, const std::string& image, std::string& sent) {
  std::istringstream lines(image);
  std::string received;
  for (std::string line; std::getline(lines, line);) {
    const std::string bytes = line + "\r";
    client.send(bytes);
    sent += bytes;
    const bool last = line[1] >= '7';
    received += client.readUntil(last ? "\n" : ".", kReplyLimit);
  }
  return received;
}

// Hex of every "R"/"S" line of the trace, joined per direction.
std::string traceBytes(const std::string& trace, char direction) {
  std::string bytes;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_GE(line.size(), 4u) << line;
    if (line[0] != direction) {
      continue;
    }
    for (size_t i = 2; i + 1 < line.size(); i += 2) {
      bytes.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
  }
  return bytes;
}

TEST(KvsimOverPty, FlashedImageEqualsTheImageSent) {
  if (std::string(KV_SREC_CAT).empty() || std::string(KV_SREC_CMP).empty()) {
    GTEST_SKIP() << "srec_cat/srec_cmp (package srecord) not installed";
  }
  const std::string dir = kv::simtest::makeTempDir();
  const std::string image = dir + "/image.mot";
  ASSERT_EQ(kv::simtest::runCommand(std::string(KV_SREC_CAT) + " -generate 0 0x3000 " +
                                    "-repeat-data 1 2 3 4 5 -generate 0x20000 0x20100 " +
                                    "-constant 0x5A -o " + image +
                                    " -motorola -obs=32 -execution-start-address=0x100"),
            0);
  KvsimProcess sim({"--out", dir + "/flashed.mot", "--exit-after-reset", "--sector-size", "4096",
                    "--erase-ms", "1", "--trace", dir + "/trace.txt", "--trace-raw-rx",
                    dir + "/rx.bin", "--trace-raw-tx", dir + "/tx.bin"});
  PtyClient client(sim.slavePath());
  ASSERT_TRUE(client.isOpen());
  std::string sent = "at\r!!download2cf\r";
  client.send("at\r");
  std::string received = client.readUntil("OK\r\n", kReplyLimit);
  client.send("!!download2cf\r");
  received += client.readUntil("READY\r\n", kReplyLimit);
  received += sendImage(client, readFile(image), sent);
  EXPECT_TRUE(received.ends_with(".DOWNLOAD SUCCESS\r\n")) << received.substr(received.size() - 40);
  EXPECT_NE(received.find("Sect Erase\r\nSect Write\r\n."), std::string::npos);
  client.send("!!reset\r");
  sent += "!!reset\r";
  received += client.readUntil("OK\r\n", kReplyLimit);
  ASSERT_EQ(sim.waitExit(kReplyLimit), 0);

  EXPECT_EQ(kv::simtest::runCommand(std::string(KV_SREC_CMP) + " " + dir + "/flashed.mot " + image +
                                    " 2>/dev/null"),
            0);
  EXPECT_EQ(readFile(dir + "/rx.bin"), sent);
  EXPECT_EQ(readFile(dir + "/tx.bin"), received);
  const std::string trace = readFile(dir + "/trace.txt");
  EXPECT_EQ(traceBytes(trace, 'R'), sent);
  EXPECT_EQ(traceBytes(trace, 'S'), received);
}

// The uploader claims the port exclusively; once it has closed the port, the
// next session (of a user without privileges) must be able to open it again.
TEST(KvsimOverPty, ExclusiveClaimEndsWithTheSessionThatMadeIt) {
  KvsimProcess sim({});
  {
    PtyClient first(sim.slavePath());
    ASSERT_EQ(ioctl(first.fd(), TIOCEXCL), 0);
    EXPECT_EQ(attention(first), "OK\r\n");
  }
  int exclusive = 1;
  for (int attempt = 0; attempt < 100 && exclusive != 0; ++attempt) {
    std::this_thread::sleep_for(milliseconds(attempt == 0 ? 0 : 10));
    PtyClient probe(sim.slavePath());  // root may open a claimed terminal
    ASSERT_EQ(ioctl(probe.fd(), TIOCGEXCL, &exclusive), 0);
  }
  EXPECT_EQ(exclusive, 0);
  PtyClient second(sim.slavePath());
  EXPECT_EQ(attention(second), "OK\r\n");
}

// A real port starts each session empty, whatever the last one left unread.
TEST(KvsimOverPty, NextSessionDoesNotSeeWhatTheLastOneLeftUnread) {
  KvsimProcess sim({});
  {
    PtyClient first(sim.slavePath());
    first.send("at\r");
    pollfd waiter{first.fd(), POLLIN, 0};
    ASSERT_EQ(poll(&waiter, 1, 2000), 1);  // the answer waits, unread
  }
  // kvsim learns of the close from a file event: give it a moment, as any
  // program gives a closed port before opening it again.
  std::this_thread::sleep_for(milliseconds(100));
  PtyClient second(sim.slavePath());
  EXPECT_EQ(attention(second), "OK\r\n");
  EXPECT_EQ(second.readUntil("\n", milliseconds(50)), "");
}

// ... and what the device sends while the port is closed is lost.
TEST(KvsimOverPty, RepliesSentWhileThePortIsClosedAreLost) {
  const std::string dir = kv::simtest::makeTempDir();
  KvsimProcess sim({"--verdict-delay-ms", "100", "--trace-raw-tx", dir + "/tx.bin"});
  {
    PtyClient first(sim.slavePath());
    first.send("!!download2cf\r");
    EXPECT_EQ(first.readUntil("\n", kReplyLimit), "UPDATE READY\r\n");
    first.send("S9030000FC\r");
    EXPECT_EQ(first.readUntil(".", kReplyLimit), ".");
  }
  std::this_thread::sleep_for(milliseconds(300));
  PtyClient second(sim.slavePath());
  EXPECT_EQ(attention(second), "OK\r\n");
  EXPECT_EQ(sim.terminate(), 0);
  EXPECT_EQ(readFile(dir + "/tx.bin"), "UPDATE READY\r\n.DOWNLOAD SUCCESS\r\nOK\r\n");
}

TEST(KvsimOverPty, LinkIsReplacedAndRemovedOnTermination) {
  const std::string dir = kv::simtest::makeTempDir();
  const std::string link = dir + "/COM1";
  ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);  // left from an earlier run
  KvsimProcess sim({"--link", link});
  ASSERT_FALSE(sim.slavePath().empty());
  char target[256] = {};
  ASSERT_GT(readlink(link.c_str(), target, sizeof(target) - 1), 0);
  EXPECT_EQ(std::string(target), sim.slavePath());
  PtyClient client(link);
  EXPECT_EQ(attention(client), "OK\r\n");
  EXPECT_EQ(sim.terminate(), 0);
  struct stat info {};
  EXPECT_NE(lstat(link.c_str(), &info), 0);
}

TEST(KvsimOverPty, RefusesToReplaceAFileWithItsLink) {
  const std::string dir = kv::simtest::makeTempDir();
  const std::string path = dir + "/COM2";
  std::ofstream(path) << "keep";
  KvsimProcess sim({"--link", path});
  EXPECT_TRUE(sim.slavePath().empty());
  EXPECT_EQ(sim.waitExit(kReplyLimit), 1);
  EXPECT_EQ(readFile(path), "keep");
}

TEST(KvsimOverPty, HangsUpAtTheLineAskedFor) {
  KvsimProcess sim({"--hangup-at", "2", "--sector-size", "0"});
  PtyClient client(sim.slavePath());
  client.send("!!download2cf\r");
  EXPECT_EQ(client.readUntil("\n", kReplyLimit), "UPDATE READY\r\n");
  client.send("S107000001020304EE\r");
  EXPECT_EQ(client.readUntil(".", kReplyLimit), ".");
  client.send("S107000405060708DA\r");
  EXPECT_TRUE(client.waitHangUp(kReplyLimit));
  EXPECT_EQ(sim.waitExit(kReplyLimit), 0);
}

TEST(KvsimOverPty, SplitRepliesGoOutOneByteAWrite) {
  const std::string dir = kv::simtest::makeTempDir();
  KvsimProcess sim({"--split", "--trace", dir + "/trace.txt"});
  PtyClient client(sim.slavePath());
  EXPECT_EQ(attention(client), "OK\r\n");
  EXPECT_EQ(sim.terminate(), 0);
  EXPECT_EQ(readFile(dir + "/trace.txt"), "R 61740D\nS 4F\nS 4B\nS 0D\nS 0A\n");
}

// Pacing is only checked for its lower bound, which no machine load can break:
// 7 bytes at 2400 baud take 29.2 ms on a wire.
TEST(KvsimOverPty, PacedExchangeIsNeverFasterThanTheWire) {
  KvsimProcess sim({"--baud", "2400"});
  PtyClient client(sim.slavePath());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(attention(client), "OK\r\n");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(29'000));
}

}  // namespace
