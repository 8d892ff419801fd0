// logind's inhibitor lock as the command line takes it, against a stand-in
// for logind on a private bus: what is asked for, and that the lock lasts
// exactly until it is given back.

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/session_inhibitor.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"

namespace kvtest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the stand-in was asked, and its end of the lock: a pipe whose write
// end went to the caller, so that the read end sees the end of the file once
// every copy of the lock is closed.
struct Inhibition {
  std::string what, who, why, mode;
  int lockEnd = -1;
};

class FakeLogind {
 public:
  explicit FakeLogind(const std::string& address) {
    sd_bus_new(&m_bus);
    sd_bus_set_address(m_bus, address.c_str());
    sd_bus_set_bus_client(m_bus, 1);
    m_ready = sd_bus_start(m_bus) >= 0 &&
              sd_bus_add_object_vtable(m_bus, nullptr, "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", manager(), this) >= 0 &&
              sd_bus_request_name(m_bus, "org.freedesktop.login1", 0) >= 0;
    m_thread = std::thread([this] { serve(); });
  }
  ~FakeLogind() {
    m_stop = true;
    m_thread.join();
    sd_bus_flush_close_unref(m_bus);
    if (m_seen && m_seen->lockEnd >= 0) {
      ::close(m_seen->lockEnd);
    }
  }
  bool ready() const { return m_ready; }
  std::optional<Inhibition> seen() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
  }

 private:
  static int onInhibit(sd_bus_message* call, void* data, sd_bus_error* /*error*/) {
    auto* self = static_cast<FakeLogind*>(data);
    const char* fields[4] = {};
    int code = sd_bus_message_read(call, "ssss", &fields[0], &fields[1], &fields[2], &fields[3]);
    int ends[2] = {-1, -1};
    if (code < 0 || ::pipe2(ends, O_CLOEXEC) != 0) {
      return code < 0 ? code : -errno;
    }
    {
      const std::lock_guard<std::mutex> lock(self->m_mutex);
      self->m_seen = Inhibition{fields[0], fields[1], fields[2], fields[3], ends[0]};
    }
    code = sd_bus_reply_method_return(call, "h", ends[1]);  // the message holds a copy
    ::close(ends[1]);
    return code;
  }

  void serve() {
    while (!m_stop) {
      if (sd_bus_process(m_bus, nullptr) <= 0) {
        sd_bus_wait(m_bus, 50'000);
      }
    }
  }

  static const sd_bus_vtable* manager() {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ssss", "h", onInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    return table;
  }

  sd_bus* m_bus = nullptr;
  bool m_ready = false;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::optional<Inhibition> m_seen;
  std::thread m_thread;
};

// True once every copy of the lock is closed (the pipe's end of file).
bool lockReleased(int lockEnd, std::chrono::milliseconds wait) {
  pollfd end{lockEnd, POLLIN, 0};
  if (::poll(&end, 1, static_cast<int>(wait.count())) <= 0) {
    return false;
  }
  char byte = 0;
  return ::read(lockEnd, &byte, 1) == 0;
}

class LogindInhibitor : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::path(::testing::TempDir()) / "kv-fake-logind";
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_address = "unix:path=" + (m_dir / "bus").string();
    ASSERT_TRUE(m_daemon.start(
        {{KV_DBUS_DAEMON, "--session", "--nofork", "--address=" + m_address}, {}, {}, {}, {}}));
    for (int tries = 0; tries < 100 && !fs::exists(m_dir / "bus"); ++tries) {
      std::this_thread::sleep_for(50ms);  // the daemon's start, not a time under test
    }
    ASSERT_TRUE(fs::exists(m_dir / "bus"));
  }
  void TearDown() override {
    m_daemon.signal(SIGTERM);
    m_daemon.wait(5000ms);
    fs::remove_all(m_dir);
  }

  fs::path m_dir;
  std::string m_address;
  ChildProcess m_daemon;
};

TEST_F(LogindInhibitor, BlocksShutdownAndSleepUntilReleased) {
  FakeLogind logind(m_address);
  ASSERT_TRUE(logind.ready());
  ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", m_address);
  const std::unique_ptr<kv::SessionInhibitor> inhibitor = kv::makeSystemSessionInhibitor();

  ASSERT_EQ(inhibitor->hold("updating the firmware of the device on COM3"), "");
  const std::optional<Inhibition> seen = logind.seen();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->what, "shutdown:sleep");
  EXPECT_EQ(seen->who, "KVuploader");
  EXPECT_EQ(seen->why, "updating the firmware of the device on COM3");
  EXPECT_EQ(seen->mode, "block");
  EXPECT_FALSE(lockReleased(seen->lockEnd, 200ms)) << "the lock must last while the update runs";

  inhibitor->release();
  EXPECT_TRUE(lockReleased(seen->lockEnd, 5000ms));
}

}  // namespace
}  // namespace kvtest
