/*
 * Runs a D-Bus daemon as a child and answers Inhibit on it from a thread of its own. The
 * constructor brings up the daemon, its socket, the connection, the object and the name in that
 * order, then starts the thread that drives m_bus. Each answered call makes a pipe: the caller
 * gets the write end and record() keeps the read end, which reaches end-of-file when the last
 * write end is closed. m_mutex guards m_seen between that thread and the test.
 */
#include "testkit/fake_logind.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

namespace kvtest {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int onInhibit(sd_bus_message* call, void* data, sd_bus_error* /*error*/) {
  const char* fields[4] = {};
  int code = sd_bus_message_read(call, "ssss", &fields[0], &fields[1], &fields[2], &fields[3]);
  int ends[2] = {-1, -1};
  if (code < 0 || ::pipe2(ends, O_CLOEXEC) != 0) {
    return code < 0 ? code : -errno;
  }
  // `data` is the FakeLogind registered with the vtable. The fields belong to the message, so they
  // are copied into strings here.
  static_cast<FakeLogind*>(data)->record({fields[0], fields[1], fields[2], fields[3], ends[0]});
  // Our own write end is closed next; left open, it would keep the pipe from ending when the
  // caller lets go.
  code = sd_bus_reply_method_return(call, "h", ends[1]);  // the message holds a copy
  ::close(ends[1]);
  return code;
}

const sd_bus_vtable* managerVtable() {
  static const sd_bus_vtable table[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Inhibit", "ssss", "h", onInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};
  return table;
}

bool waitForSocket(const fs::path& socket) {
  for (int tries = 0; tries < 100; ++tries) {
    if (fs::exists(socket)) {
      return true;
    }
    std::this_thread::sleep_for(50ms);  // the daemon's start, not a time under test
  }
  return false;
}

}  // namespace

FakeLogind::FakeLogind(const std::string& daemonPath, const std::string& folder)
    : m_address("unix:path=" + folder + "/bus") {
  fs::create_directories(folder);
  ChildSetup daemon;
  daemon.argv = {daemonPath, "--session", "--nofork", "--address=" + m_address};
  if (!m_daemon.start(daemon) || !waitForSocket(folder + "/bus")) {
    return;
  }
  sd_bus_new(&m_bus);
  sd_bus_set_address(m_bus, m_address.c_str());
  // Makes the connection say Hello to the daemon, which must come before a name can be requested.
  sd_bus_set_bus_client(m_bus, 1);
  m_ready =
      sd_bus_start(m_bus) >= 0 &&
      sd_bus_add_object_vtable(m_bus, nullptr, "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", managerVtable(), this) >= 0 &&
      sd_bus_request_name(m_bus, "org.freedesktop.login1", 0) >= 0;
  m_thread = std::thread([this] { serve(); });
}

FakeLogind::~FakeLogind() {
  m_stop = true;
  if (m_thread.joinable()) {
    // Joined before the bus is closed, as the thread uses it; it sees m_stop after a wait of at
    // most 50 ms.
    m_thread.join();
  }
  sd_bus_flush_close_unref(m_bus);
  if (m_seen && m_seen->lockEnd >= 0) {
    ::close(m_seen->lockEnd);
  }
  if (m_daemon.running()) {
    m_daemon.signal(SIGTERM);
    m_daemon.wait(5000ms);
  }
}

std::optional<Inhibition> FakeLogind::seen() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_seen;
}

bool FakeLogind::lockReleased(int waitMs) {
  const std::optional<Inhibition> inhibition = seen();
  if (!inhibition) {
    return false;
  }
  pollfd end{inhibition->lockEnd, POLLIN, 0};
  // A closed write end shows up as POLLHUP, which needs no asking for. The read then tells
  // end-of-file (0) from a byte sent.
  if (::poll(&end, 1, waitMs) <= 0) {
    return false;
  }
  char byte = 0;
  return ::read(inhibition->lockEnd, &byte, 1) == 0;
}

void FakeLogind::record(Inhibition inhibition) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (m_seen && m_seen->lockEnd >= 0) {
    ::close(m_seen->lockEnd);
  }
  m_seen = std::move(inhibition);
}

void FakeLogind::serve() {
  while (!m_stop) {
    // A positive result means that more may be queued, so waiting starts only once there is
    // nothing left to do.
    if (sd_bus_process(m_bus, nullptr) <= 0) {
      sd_bus_wait(m_bus, 50'000);
    }
  }
}

}  // namespace kvtest
