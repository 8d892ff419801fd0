// The serial port over termios. The descriptor stays non-blocking for its whole
// life: read() takes only what is waiting, waits are poll() calls, and write()
// waits for room with poll() between partial writes.

#include <fcntl.h>
#ifdef __linux__
#include <linux/serial.h>
#endif
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/termios_settings.h"

namespace kv {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::string describe(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

// The device went away: the other end of a pseudo-terminal closed, or a USB
// adapter was pulled.
bool isHangUp(int error) {
  return error == EIO || error == ENXIO || error == ENODEV;
}

PortError openErrorKind(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:  // a device node without a device behind it
    case ENODEV:
      return PortError::NotFound;
    case EBUSY:  // TIOCEXCL of another holder
    case EWOULDBLOCK:
      return PortError::Busy;
    case EACCES:
    case EPERM:
      return PortError::AccessDenied;
    default:
      return PortError::Io;
  }
}

// Raw mode, as cfmakeraw() sets it: bytes pass both ways unchanged (no echo,
// no CR/LF translation, no signals, no XON/XOFF), which is what the device's
// protocol expects. VMIN 1 / VTIME 0 make poll() report every single byte.
void makeRaw(termios& tio) {
  tio.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
}

constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL;

// poll() on one descriptor, resumed after signals, until `deadline` (none: no
// limit). Returns the events seen, 0 on time-out, -1 with errno on failure.
int pollPort(int fd, short events, std::optional<steady_clock::time_point> deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<milliseconds>(*deadline - steady_clock::now()).count();
      timeout = static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
    }
    const int n = ::poll(&entry, 1, timeout);
    if (n >= 0) {
      return n == 0 ? 0 : entry.revents;
    }
    if (errno != EINTR) {
      return -1;
    }
  }
}

class PosixSerialPort final : public SerialPort {
 public:
  PosixSerialPort(int fd, std::string path, const termios& original)
      : m_fd(fd), m_path(std::move(path)), m_original(original) {}
  ~PosixSerialPort() override { close(); }

  bool getSettings(LineSettings& settings) override;
  bool setSettings(const LineSettings& settings) override;
  // The I/O is synchronous, so nothing is ever pending to abort; the driver's
  // buffers are meant to stay.
  bool purge() override { return begin(); }
  bool write(const uint8_t* data, size_t length) override;
  bool queryStatus(PortStatus& status, uint32_t& errors) override;
  size_t read(uint8_t* buffer, size_t capacity) override;
  bool waitReadable(milliseconds timeout) override;
  void close() override;
  bool isOpen() const override { return m_fd >= 0; }
  PortError lastError() const override { return m_error; }
  std::string lastErrorText() const override { return m_errorText; }

 private:
  bool begin();
  bool fail(PortError kind, const std::string& text);
  bool failErrno(int error);
  bool hungUp();
  bool waitWritable();

  int m_fd;
  std::string m_path;
  termios m_original;
  PortError m_error = PortError::None;
  std::string m_errorText;
  std::string m_hangUpText;  // set once the device has gone
};

// Every operation starts with a clean error, so that a wait that returns false
// with no error is told apart from a failed port. A hang-up is for good (the
// kernel never brings a hung-up terminal back), and not every call notices one
// by itself: a read at the end of a hung-up pseudo-terminal returns 0 like an
// empty one. So once seen, it is every later call's answer.
bool PosixSerialPort::begin() {
  m_error = PortError::None;
  m_errorText.clear();
  if (!m_hangUpText.empty()) {
    return fail(PortError::Disconnected, m_hangUpText);
  }
  return m_fd >= 0 || fail(PortError::Io, m_path + ": the port is closed");
}

bool PosixSerialPort::hungUp() {
  if (m_hangUpText.empty()) {
    m_hangUpText = m_path + ": the device hung up";
  }
  return fail(PortError::Disconnected, m_hangUpText);
}

bool PosixSerialPort::fail(PortError kind, const std::string& text) {
  m_error = kind;
  m_errorText = text;
  return false;
}

bool PosixSerialPort::failErrno(int error) {
  if (isHangUp(error)) {
    if (m_hangUpText.empty()) {
      m_hangUpText = describe(m_path, error);
    }
    return hungUp();
  }
  return fail(PortError::Io, describe(m_path, error));
}

bool PosixSerialPort::getSettings(LineSettings& settings) {
  termios tio{};
  if (!begin()) {
    return false;
  }
  if (::tcgetattr(m_fd, &tio) != 0) {
    return failErrno(errno);
  }
  settings = fromTermios(tio);
  return true;
}

bool PosixSerialPort::setSettings(const LineSettings& settings) {
  termios tio{};
  if (!begin()) {
    return false;
  }
  if (::tcgetattr(m_fd, &tio) != 0) {
    return failErrno(errno);
  }
  std::string why;
  if (!toTermios(settings, tio, why)) {
    return fail(PortError::Io, m_path + ": " + why);
  }
  makeRaw(tio);
  // TCSANOW, no flush: bytes the device sent before we got here stay readable.
  if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) {
    return failErrno(errno);
  }
  return true;
}

bool PosixSerialPort::write(const uint8_t* data, size_t length) {
  if (!begin()) {
    return false;
  }
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(m_fd, data + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      return fail(PortError::Io, m_path + ": the driver took no bytes");
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!waitWritable()) {
        return false;
      }
    } else if (errno != EINTR) {
      return failErrno(errno);
    }
  }
  return true;
}

// At 115200 baud without flow control the driver always drains, and a device
// that goes away shows up as a hang-up. With hardware flow control left on by
// the driver, a device that never lets us send would hold the write for ever:
// that many seconds without room is a failure. The limit runs on the engine's
// clock; poll() wakes every step to look at it, which costs nothing while
// bytes flow (the room comes before the step ends).
bool PosixSerialPort::waitWritable() {
  constexpr auto kWriteStallLimit = std::chrono::seconds(5);
  constexpr auto kWriteStallStep = milliseconds(100);
  Clock& time = kv::clock();
  const auto deadline = time.now() + kWriteStallLimit;
  for (;;) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - time.now());
    if (left <= milliseconds(0)) {
      return fail(PortError::Io, m_path + ": no room to send for 5 s (flow control holding?)");
    }
    const int revents =
        pollPort(m_fd, POLLOUT, steady_clock::now() + std::min(left, kWriteStallStep));
    if (revents < 0) {
      return failErrno(errno);
    }
    if (revents != 0) {
      return !(revents & kHangUpEvents) || hungUp();
    }
  }
}

bool PosixSerialPort::queryStatus(PortStatus& status, uint32_t& errors) {
  int waiting = 0;
  if (!begin()) {
    return false;
  }
  if (::ioctl(m_fd, FIONREAD, &waiting) != 0) {
    return failErrno(errno);
  }
  status.cbInQue = static_cast<uint32_t>(std::max(waiting, 0));
  errors = 0;  // termios reports framing and overrun errors in-band, if at all
  return true;
}

size_t PosixSerialPort::read(uint8_t* buffer, size_t capacity) {
  if (!begin() || capacity == 0) {
    return 0;
  }
  for (;;) {
    const ssize_t n = ::read(m_fd, buffer, capacity);
    if (n > 0) {
      return static_cast<size_t>(n);
    }
    if (n == 0) {  // end of file: a terminal with nothing to read says EAGAIN
      hungUp();
      return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return 0;
    }
    if (errno != EINTR) {
      failErrno(errno);
      return 0;
    }
  }
}

// A hang-up is final, so it ends the wait at once instead of letting the
// caller poll a dead port until its silence limit.
bool PosixSerialPort::waitReadable(milliseconds timeout) {
  if (!begin()) {
    return false;
  }
  const auto deadline = steady_clock::now() + std::max(timeout, milliseconds(0));
  const int revents = pollPort(m_fd, POLLIN, deadline);
  if (revents < 0) {
    return failErrno(errno);
  }
  if (revents == 0) {
    return false;  // timed out; lastError() stays None
  }
  // The kernel has dropped whatever was still queued at a hang-up.
  return !(revents & kHangUpEvents) || hungUp();
}

// Bytes the driver still holds for sending; 0 when it cannot say.
int queuedOutput(int fd) {
  int queued = 0;
  return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

// The last bytes get time to leave at the speed they were written at, before
// the original settings change it. What is still queued after that waits on
// flow control that nobody releases (no CTS: wrong port, device off) and is
// thrown away: TCSADRAIN or tcdrain() would wait for it for ever, and the
// kernel's own close for another 30 s. A pseudo-terminal never reports a
// queue, so what its other side has not read yet stays readable.
void drainOrDiscardOutput(int fd) {
  constexpr auto kDrainLimit = milliseconds(1000);
  constexpr auto kDrainStep = milliseconds(10);
  Clock& time = kv::clock();
  const auto deadline = time.now() + kDrainLimit;
  while (queuedOutput(fd) > 0) {
    if (time.now() >= deadline) {
      (void)::tcflush(fd, TCOFLUSH);
      return;
    }
    time.sleepFor(kDrainStep);
  }
}

// The settings go back as they were found, for the next program. Failures
// are of no use here: the device may already be gone.
void PosixSerialPort::close() {
  if (m_fd < 0) {
    return;
  }
  drainOrDiscardOutput(m_fd);
  // TCSANOW: a drain in the driver is unbounded behind a stalled USB adapter.
  (void)::tcsetattr(m_fd, TCSANOW, &m_original);
  (void)::ioctl(m_fd, TIOCNXCL);
  ::close(m_fd);  // also drops the flock
  m_fd = -1;
}

PortOpenResult openFailure(PortOpenResult result, int fd, PortError kind, std::string message) {
  if (fd >= 0) {
    ::close(fd);
  }
  result.error = kind;
  result.message = std::move(message);
  return result;
}

#ifdef __linux__
// USB serial drivers hold received bytes up to their latency timer before
// passing them on; with one acknowledgement per line that wait is paid on
// every line. Drivers that take ASYNC_LOW_LATENCY pass bytes on at once.
// Pseudo-terminals and many drivers refuse it, which costs nothing.
void askForLowLatency(int fd) {
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    (void)::ioctl(fd, TIOCSSERIAL, &serial);
  }
}
#else
void askForLowLatency(int /*fd*/) {}
#endif

}  // namespace

const bool kLineSettingsRequired = true;

PortOpenResult openSerialPort(const std::string& name) {
  PortOpenResult result;
  result.devicePath = resolvePortName(name);
  const std::string path = result.devicePath;  // a copy: result is moved while messages are built
  if (path.empty()) {
    return openFailure(std::move(result), -1, PortError::InvalidName,
                       "\"" + name + "\" is not a port name (COM1 to COM256) or a device path");
  }
  // O_NOCTTY: a serial port must never become our controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    return openFailure(std::move(result), -1, openErrorKind(error), describe(path, error));
  }
  termios original{};
  if (::tcgetattr(fd, &original) != 0) {
    const int error = errno;
    const std::string why = error == ENOTTY ? path + ": not a serial port" : describe(path, error);
    return openFailure(std::move(result), fd, PortError::Io, why);
  }
  // Both locks: TIOCEXCL makes the kernel refuse further opens of the tty, but
  // not to root (and our CI runs as root); flock() is honoured by root too, and
  // by other programs that lock serial ports the same way.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    const std::string why =
        error == EWOULDBLOCK ? path + ": in use by another program (" + std::strerror(error) + ")"
                             : describe(path, error);
    return openFailure(std::move(result), fd, openErrorKind(error), why);
  }
  if (::ioctl(fd, TIOCEXCL) != 0) {
    const int error = errno;
    return openFailure(std::move(result), fd, PortError::Io, describe(path, error));
  }
  askForLowLatency(fd);
  result.port = std::make_unique<PosixSerialPort>(fd, path, original);
  return result;
}

// Where the user maps port names to devices; empty when there is no home.
std::string portDirectory() {
  if (const char* dir = std::getenv("KVUPLOADER_PORTS"); dir && *dir) {
    return dir;
  }
  // A relative XDG_CONFIG_HOME is invalid by its own rules and is ignored.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    return std::string(config) + "/kvuploader/ports";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::string(home) + "/.config/kvuploader/ports";
  }
  return {};
}

std::string resolvePortName(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    return name;
  }
  const int number = comPortNumber(name);
  if (number == 0) {
    return {};
  }
  const std::string dir = portDirectory();
  if (!dir.empty()) {
    // lstat: a dangling link is still the user's choice, and opening it then
    // says which entry points nowhere.
    const std::string entry = dir + "/COM" + std::to_string(number);
    struct stat info {};
    if (::lstat(entry.c_str(), &info) == 0) {
      return entry;
    }
  }
  return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace kv
