// The reader thread of an input: what it hands on, and that its owner can
// always stop and join it, whether the input has ended or still waits.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/input_thread.h"

namespace {

// A pipe whose write end the test holds: the reader's input.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    closeWriteEnd();
    ::close(fds[0]);
  }
  void write(const std::string& bytes) const {
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriteEnd() {
    if (fds[1] >= 0) {
      ::close(fds[1]);
      fds[1] = -1;
    }
  }
  int fds[2] = {-1, -1};
};

// What the thread handed on, for the test to wait for.
struct Received {
  void add(const char* bytes, size_t count) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (count == 0) {
      ++ends;
    }
    text.append(bytes, count);
    changed.notify_all();
  }
  bool waitFor(const std::string& wanted, int wantedEnds) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10),
                            [&] { return text == wanted && ends == wantedEnds; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::string text;
  int ends = 0;
};

class InputThreadTest : public testing::Test {
 protected:
  void start(kv::InputThread& reader) {
    ASSERT_TRUE(reader.start(
        pipe.fds[0], [this](const char* bytes, size_t count) { received.add(bytes, count); }));
  }
  Pipe pipe;
  Received received;
};

TEST_F(InputThreadTest, HandsOnEachReadAndTheEndOfTheInputOnce) {
  kv::InputThread reader;
  start(reader);
  pipe.write("q\n");
  EXPECT_TRUE(received.waitFor("q\n", 0));
  pipe.write(std::string("\0\x02", 2));  // any byte, a zero too
  EXPECT_TRUE(received.waitFor(std::string("q\n\0\x02", 4), 0));
  pipe.closeWriteEnd();
  EXPECT_TRUE(received.waitFor(std::string("q\n\0\x02", 4), 1));
  reader.stop();
  EXPECT_EQ(received.ends, 1);
}

// The case that a detached reader was for: the program ends while its input
// stays open (a batch that still holds a child's pipe, a terminal nobody
// types at). stop() wakes the read and joins; nothing is handed on after.
TEST_F(InputThreadTest, StopJoinsAReaderWhoseInputStaysOpen) {
  {
    kv::InputThread reader;
    start(reader);
    pipe.write("x");
    EXPECT_TRUE(received.waitFor("x", 0));
    reader.stop();
    reader.stop();  // a second stop, then the destructor's: nothing more
  }
  pipe.write("y");
  EXPECT_EQ(received.text, "x");
  EXPECT_EQ(received.ends, 0);
}

TEST_F(InputThreadTest, DestructorStopsAReaderThatNeverRead) {
  {
    kv::InputThread reader;
    start(reader);
  }
  EXPECT_EQ(received.text, "");
  EXPECT_EQ(received.ends, 0);
}

}  // namespace
