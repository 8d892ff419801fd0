/*
 * Puts replacements for four C library terminal calls in front of one simulated output queue. The
 * constructor arms a shared record with a device number, a byte count and a drain time; the
 * replacements lock that record, compare the descriptor's device with it, and answer from the
 * queue, empty it or wait on it. A later StuckOutput overwrites the record, so one device can be
 * stuck at a time.
 */
#include "tests/platform/stuck_output.h"

#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <condition_variable>
#include <cstdarg>
#include <mutex>

#include "platform/clock.h"

namespace kvtest {
namespace {

struct Driver {
  std::mutex mutex;
  std::condition_variable changed;
  bool armed = false;
  dev_t device = 0;
  int queued = 0;
  std::chrono::nanoseconds drainsAt{};
  int flushes = 0;
  bool released = false;
};

Driver& driver() {
  // Built on first use, so a replaced call made during start-up finds a ready record.
  static Driver instance;
  return instance;
}

bool isStuckDevice(Driver& d, int fd) {
  struct stat info {};
  // The device number decides, not the path, so another descriptor open on the same device matches
  // too.
  return d.armed && ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == d.device;
}

// Bytes still queued on `fd` (caller holds the lock); -1 for another device.
int queuedOn(Driver& d, int fd) {
  if (!isStuckDevice(d, fd)) {
    return -1;
  }
  if (d.released || kv::clock().now() >= d.drainsAt) {
    d.queued = 0;
  }
  return d.queued;
}

// What the driver does before a call that waits for the output to drain.
void waitForDrain(int fd) {
  Driver& d = driver();
  std::unique_lock lock(d.mutex);
  // Zero and -1 both end the wait: a drained queue, and a descriptor that is not the stuck device.
  d.changed.wait(lock, [&] { return queuedOn(d, fd) <= 0; });
}

template <class Function>
Function real(const char* name) {
  // RTLD_NEXT skips this program's own definition; a plain lookup could find the replacement and
  // call it again without end.
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

StuckOutput::StuckOutput(const std::string& devicePath, int queued,
                         std::chrono::nanoseconds drainsAt) {
  struct stat info {};
  (void)::stat(devicePath.c_str(), &info);
  Driver& d = driver();
  std::lock_guard lock(d.mutex);
  d.armed = true;
  d.device = info.st_rdev;
  d.queued = queued;
  d.drainsAt = drainsAt;
  d.flushes = 0;
  d.released = false;
}

StuckOutput::~StuckOutput() {
  release();
  Driver& d = driver();
  std::lock_guard lock(d.mutex);
  d.armed = false;
}

int StuckOutput::flushes() const {
  Driver& d = driver();
  std::lock_guard lock(d.mutex);
  return d.flushes;
}

void StuckOutput::release() {
  Driver& d = driver();
  {
    std::lock_guard lock(d.mutex);
    d.released = true;
  }
  d.changed.notify_all();
}

}  // namespace kvtest

extern "C" {

int tcsetattr(int fd, int when, const termios* settings) noexcept {
  // TCSANOW takes effect at once; the other modes wait for the output to drain first.
  if (when != TCSANOW) {
    kvtest::waitForDrain(fd);
  }
  static const auto next = kvtest::real<int (*)(int, int, const termios*)>("tcsetattr");
  return next(fd, when, settings);
}

int tcdrain(int fd) {
  kvtest::waitForDrain(fd);
  static const auto next = kvtest::real<int (*)(int)>("tcdrain");
  return next(fd);
}

int tcflush(int fd, int queue) noexcept {
  {
    kvtest::Driver& d = kvtest::driver();
    std::lock_guard lock(d.mutex);
    // TCIFLUSH discards input alone, so the queued output stays and no flush is counted.
    if (queue != TCIFLUSH && kvtest::isStuckDevice(d, fd)) {
      d.queued = 0;
      ++d.flushes;
    }
  }
  kvtest::driver().changed.notify_all();
  static const auto next = kvtest::real<int (*)(int, int)>("tcflush");
  return next(fd, queue);
}

// Every ioctl() takes at most one argument beyond the request, a word the
// kernel interprets; the C library's own ioctl() reads it the same way.
int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list rest;
  va_start(rest, request);
  void* argument = va_arg(rest, void*);
  va_end(rest);
  if (request == TIOCOUTQ) {
    kvtest::Driver& d = kvtest::driver();
    std::lock_guard lock(d.mutex);
    // An empty queue is still answered here, with 0; -1 falls through to the real call.
    if (const int queued = kvtest::queuedOn(d, fd); queued >= 0) {
      *static_cast<int*>(argument) = queued;
      return 0;
    }
  }
  static const auto next = kvtest::real<int (*)(int, unsigned long, ...)>("ioctl");
  return next(fd, request, argument);
}

}  // extern "C"
