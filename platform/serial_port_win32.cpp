// The serial port over the Windows communications API, on a synchronous
// (non-overlapped) handle, as the uploader has always used it.

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/comm_timeouts.h"
#include "platform/serial_port.h"
#include "platform/win32_text.h"

namespace kv {
namespace {

using std::chrono::milliseconds;

PortError errorKind(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return PortError::NotFound;
    case ERROR_ACCESS_DENIED:  // what Windows answers for a port another program holds
    case ERROR_SHARING_VIOLATION:
      return PortError::Busy;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return PortError::InvalidName;
    case ERROR_DEVICE_REMOVED:  // USB adapter pulled
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
      return PortError::Disconnected;
    default:
      return PortError::Io;
  }
}

// On a handle that is already open, a pulled USB adapter comes back as one
// of these, depending on its driver; at the open they mean what errorKind()
// says (a held port, a name that leads nowhere).
PortError openPortErrorKind(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
      return PortError::Disconnected;
    default:
      return errorKind(code);
  }
}

bool isPath(const std::string& name) {
  return name.find_first_of("\\/") != std::string::npos;
}

class Win32SerialPort final : public SerialPort, private CommTimeoutsDriver {
 public:
  Win32SerialPort(HANDLE handle, HANDLE guard, std::string path)
      : m_handle(handle), m_guard(guard), m_path(std::move(path)) {}
  ~Win32SerialPort() override { close(); }

  bool getSettings(LineSettings& settings) override;
  bool setSettings(const LineSettings& settings) override;
  bool purge() override;
  bool write(const uint8_t* data, size_t length) override;
  bool queryStatus(PortStatus& status, uint32_t& errors) override;
  size_t read(uint8_t* buffer, size_t capacity) override;
  bool waitReadable(milliseconds timeout) override;
  void close() override;
  bool isOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }
  PortError lastError() const override { return m_error; }
  std::string lastErrorText() const override { return m_errorText; }

 private:
  bool begin();
  bool fail(PortError kind, const std::string& text);
  bool failLastError();
  bool readState(DCB& dcb);
  bool bytesWaiting(DWORD& count);
  bool awaitByte(DWORD ms);
  bool getTimeouts(CommTimeouts& timeouts) override;
  bool setTimeouts(const CommTimeouts& timeouts) override;

  HANDLE m_handle;
  HANDLE m_guard;  // our mutex named after the port, held while it is open
  std::string m_path;
  PortError m_error = PortError::None;
  std::string m_errorText;
  std::optional<uint8_t> m_held;  // taken by a wait, handed out first
  ReadTimeouts m_timeouts{*this};
};

// Every operation starts with a clean error, so that a wait that returns false
// with no error is told apart from a failed port.
bool Win32SerialPort::begin() {
  m_error = PortError::None;
  m_errorText.clear();
  return isOpen() || fail(PortError::Io, m_path + ": the port is closed");
}

bool Win32SerialPort::fail(PortError kind, const std::string& text) {
  m_error = kind;
  m_errorText = text;
  return false;
}

bool Win32SerialPort::failLastError() {
  const DWORD code = GetLastError();
  return fail(openPortErrorKind(code), m_path + ": " + kv::lastErrorText(code));
}

bool Win32SerialPort::readState(DCB& dcb) {
  dcb = DCB{};
  dcb.DCBlength = sizeof(DCB);
  return GetCommState(m_handle, &dcb) || failLastError();
}

bool Win32SerialPort::getSettings(LineSettings& settings) {
  DCB dcb;
  if (!begin() || !readState(dcb)) {
    return false;
  }
  settings.baudRate = dcb.BaudRate;
  settings.byteSize = dcb.ByteSize;
  settings.parity = static_cast<Parity>(dcb.Parity);
  settings.stopBits = static_cast<StopBits>(dcb.StopBits);
  return true;
}

// Only the line settings change; flow control, XON/XOFF and the special
// characters stay as the driver has them.
bool Win32SerialPort::setSettings(const LineSettings& settings) {
  DCB dcb;
  if (!begin() || !readState(dcb)) {
    return false;
  }
  dcb.BaudRate = settings.baudRate;
  dcb.ByteSize = settings.byteSize;
  dcb.Parity = settings.parity;
  dcb.StopBits = settings.stopBits;
  return SetCommState(m_handle, &dcb) || failLastError();
}

// Aborts pending operations only: bytes the driver holds stay.
bool Win32SerialPort::purge() {
  return begin() && (PurgeComm(m_handle, PURGE_TXABORT | PURGE_RXABORT) || failLastError());
}

bool Win32SerialPort::write(const uint8_t* data, size_t length) {
  if (!begin()) {
    return false;
  }
  size_t done = 0;
  while (done < length) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length - done, MAXDWORD));
    DWORD written = 0;
    if (!WriteFile(m_handle, data + done, chunk, &written, nullptr)) {
      return failLastError();
    }
    if (written == 0) {  // the driver's write time-out ran out
      return fail(PortError::Io, m_path + ": the port took no bytes before its write time-out");
    }
    done += written;
  }
  return true;
}

// Received bytes waiting, the one a wait holds included.
bool Win32SerialPort::bytesWaiting(DWORD& count) {
  DWORD errors = 0;
  COMSTAT stat{};
  if (!ClearCommError(m_handle, &errors, &stat)) {
    return failLastError();
  }
  count = stat.cbInQue + (m_held ? 1 : 0);
  return true;
}

bool Win32SerialPort::queryStatus(PortStatus& status, uint32_t& errors) {
  DWORD flags = 0;
  COMSTAT stat{};
  if (!begin()) {
    return false;
  }
  if (!ClearCommError(m_handle, &flags, &stat)) {
    return failLastError();
  }
  status.cbInQue = stat.cbInQue + (m_held ? 1 : 0);
  errors = flags;
  return true;
}

// Never asks for more than is waiting, so ReadFile returns at once whatever
// read time-outs are in force. The byte a wait took comes first.
size_t Win32SerialPort::read(uint8_t* buffer, size_t capacity) {
  if (!begin() || capacity == 0) {
    return 0;
  }
  size_t given = 0;
  if (m_held) {
    buffer[given++] = *m_held;
    m_held.reset();
  }
  DWORD waiting = 0;
  if (given == capacity || !bytesWaiting(waiting) || waiting == 0) {
    return given;
  }
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(capacity - given, waiting));
  DWORD got = 0;
  if (!ReadFile(m_handle, buffer + given, wanted, &got, nullptr)) {
    failLastError();
  }
  return given + got;
}

// A wait must end the moment a byte arrives. The handle is synchronous (no
// overlapped I/O, as the uploader has always opened it), so WaitCommEvent
// would block without a limit; and a loop of ClearCommError and Sleep(1)
// wakes only at the timer tick, 15.6 ms by default on Windows, more than
// twice a line's round trip: every line would wait for a tick. A ReadFile of
// one byte with the read time-outs {MAXDWORD, MAXDWORD, n} returns as soon as
// a byte is there, or after n ms, and takes no processor time meanwhile. The
// byte it takes is held for the next query and read.
bool Win32SerialPort::waitReadable(milliseconds timeout) {
  // A long wait goes in slices, so that the time-out set for a slice seldom
  // changes (setting it is a driver call of its own).
  constexpr ULONGLONG kSliceMs = 1000;
  DWORD waiting = 0;
  if (!begin() || !bytesWaiting(waiting)) {
    return false;
  }
  const ULONGLONG start = GetTickCount64();
  const auto limit = static_cast<ULONGLONG>(std::max<int64_t>(timeout.count(), 0));
  while (waiting == 0) {
    const ULONGLONG passed = GetTickCount64() - start;
    if (passed >= limit) {
      return false;  // timed out; lastError() stays None
    }
    if (!awaitByte(static_cast<DWORD>(std::min(limit - passed, kSliceMs)))) {
      return false;
    }
    waiting = m_held ? 1 : 0;
  }
  return true;
}

// One read of one byte that waits at most `ms` (1 or more) for it.
bool Win32SerialPort::awaitByte(DWORD ms) {
  uint8_t byte = 0;
  DWORD got = 0;
  if (!m_timeouts.use(ms)) {
    return failLastError();  // the driver's refusal is the last error still
  }
  if (!ReadFile(m_handle, &byte, 1, &got, nullptr)) {
    return failLastError();
  }
  if (got == 1) {
    m_held = byte;
  }
  return true;
}

bool Win32SerialPort::getTimeouts(CommTimeouts& timeouts) {
  COMMTIMEOUTS driver{};
  if (!GetCommTimeouts(m_handle, &driver)) {
    return false;
  }
  timeouts = {driver.ReadIntervalTimeout, driver.ReadTotalTimeoutMultiplier,
              driver.ReadTotalTimeoutConstant, driver.WriteTotalTimeoutMultiplier,
              driver.WriteTotalTimeoutConstant};
  return true;
}

bool Win32SerialPort::setTimeouts(const CommTimeouts& timeouts) {
  COMMTIMEOUTS driver{timeouts.readInterval, timeouts.readMultiplier, timeouts.readConstant,
                      timeouts.writeMultiplier, timeouts.writeConstant};
  return SetCommTimeouts(m_handle, &driver) != FALSE;
}

void Win32SerialPort::close() {
  if (isOpen()) {
    m_timeouts.restore();
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
  }
  if (m_guard != nullptr) {
    CloseHandle(m_guard);
    m_guard = nullptr;
  }
}

// The name of the port's guard: one for every spelling of the device
// ("\\.\COM3", "\\.\com3"); a mutex name takes no backslash after its
// namespace.
std::wstring guardName(const std::string& devicePath) {
  std::string key = devicePath;
  std::replace(key.begin(), key.end(), '/', '\\');
  for (const char* prefix : {"\\\\.\\", "\\\\?\\"}) {
    if (key.rfind(prefix, 0) == 0) {
      key.erase(0, 4);
    }
  }
  for (char& c : key) {
    c = c == '\\' ? '|' : c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return L"Local\\KVuploader.port." + widen(key);
}

// The driver alone does not keep a second program off a port everywhere (Wine
// lets two open one COM port): every updater of ours first takes the port's
// named mutex, which exists as long as one of them has the port open.
HANDLE takePortGuard(const std::string& devicePath, PortOpenResult& result) {
  HANDLE guard = CreateMutexW(nullptr, FALSE, guardName(devicePath).c_str());
  const DWORD code = GetLastError();
  if (guard != nullptr && code != ERROR_ALREADY_EXISTS) {
    return guard;
  }
  if (guard != nullptr) {
    CloseHandle(guard);
    result.error = PortError::Busy;
    result.message = devicePath + ": the port is in use by another KVuploader program";
  } else {
    result.error = errorKind(code);
    result.message = devicePath + ": " + lastErrorText(code);
  }
  return nullptr;
}

}  // namespace

const bool kLineSettingsRequired = false;

PortOpenResult openSerialPort(const std::string& name) {
  PortOpenResult result;
  if (name.empty()) {
    result.error = PortError::InvalidName;
    result.message = "no port name given";
    return result;
  }
  result.devicePath = resolvePortName(name);
  HANDLE guard = takePortGuard(result.devicePath, result);
  if (guard == nullptr) {
    return result;
  }
  // No sharing: the open fails while another program holds the port.
  HANDLE handle = CreateFileW(widen(result.devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    CloseHandle(guard);
    result.error = errorKind(code);
    result.message = result.devicePath + ": " + lastErrorText(code);
    return result;
  }
  result.port = std::make_unique<Win32SerialPort>(handle, guard, result.devicePath);
  return result;
}

// "COM3" is the device "\\.\COM3": the prefix also reaches ports from COM10 up,
// which the bare name does not. A path stays as it is.
std::string resolvePortName(const std::string& name) {
  if (name.empty() || isPath(name)) {
    return name;
  }
  return "\\\\.\\" + name;
}

}  // namespace kv
