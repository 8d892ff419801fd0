// The serial port over the Windows communications API, on a synchronous
// (non-overlapped) handle, as the uploader has always used it.

#include <windows.h>

#include <algorithm>

#include "serial_port.h"
#include "win32_text.h"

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

bool isPath(const std::string& name) {
  return name.find_first_of("\\/") != std::string::npos;
}

class Win32SerialPort final : public SerialPort {
 public:
  Win32SerialPort(HANDLE handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}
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

  HANDLE m_handle;
  std::string m_path;
  PortError m_error = PortError::None;
  std::string m_errorText;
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
  return fail(errorKind(code), m_path + ": " + kv::lastErrorText(code));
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
  settings.parity = dcb.Parity;
  settings.stopBits = dcb.StopBits;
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

bool Win32SerialPort::bytesWaiting(DWORD& count) {
  DWORD errors = 0;
  COMSTAT stat{};
  if (!ClearCommError(m_handle, &errors, &stat)) {
    return failLastError();
  }
  count = stat.cbInQue;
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
  status.cbInQue = stat.cbInQue;
  errors = flags;
  return true;
}

// Never asks for more than is waiting, so ReadFile returns at once whatever
// read time-outs the driver has.
size_t Win32SerialPort::read(uint8_t* buffer, size_t capacity) {
  DWORD waiting = 0;
  if (!begin() || capacity == 0 || !bytesWaiting(waiting) || waiting == 0) {
    return 0;
  }
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(capacity, waiting));
  DWORD got = 0;
  if (!ReadFile(m_handle, buffer, wanted, &got, nullptr)) {
    failLastError();
  }
  return got;
}

// The handle is synchronous (no overlapped I/O, as the uploader opens it), so
// WaitCommEvent would block without a time limit. Instead the driver's queue is
// looked at in 1 ms sleeps: cheap for the processor, and a little late is no
// matter against waits of seconds.
bool Win32SerialPort::waitReadable(milliseconds timeout) {
  if (!begin()) {
    return false;
  }
  const ULONGLONG start = GetTickCount64();
  const auto limit = static_cast<ULONGLONG>(std::max<int64_t>(timeout.count(), 0));
  for (;;) {
    DWORD waiting = 0;
    if (!bytesWaiting(waiting)) {
      return false;
    }
    if (waiting > 0) {
      return true;
    }
    if (GetTickCount64() - start >= limit) {
      return false;  // timed out; lastError() stays None
    }
    Sleep(1);
  }
}

void Win32SerialPort::close() {
  if (isOpen()) {
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
  }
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
  // No sharing: the open fails while another program holds the port.
  HANDLE handle = CreateFileW(widen(result.devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    result.error = errorKind(code);
    result.message = result.devicePath + ": " + lastErrorText(code);
    return result;
  }
  result.port = std::make_unique<Win32SerialPort>(handle, result.devicePath);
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
