#pragma once
// The serial port as the engine sees it. One interface, one implementation per
// platform (serial_port_posix.cpp, serial_port_win32.cpp); tests hand the
// engine a scripted port through the same interface.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kv {

// OS failures reduced to what a caller can act on; the OS text is kept apart.
enum class PortError {
  None,
  NotFound,      // no such device
  Busy,          // held by another program
  AccessDenied,  // no permission
  InvalidName,   // a name we cannot map to a device
  Disconnected,  // the device went away (hang-up, unplugged)
  Io,            // anything else
};

// Parity and stop bits with the numbers a Windows port's settings use, so
// that its backend passes them through. Plain enums: a setting still reads
// as its number where one is printed or compared.
enum Parity : uint8_t {
  kParityNone = 0,
  kParityOdd = 1,
  kParityEven = 2,
  kParityMark = 3,
  kParitySpace = 4,
};
enum StopBits : uint8_t {
  kStopBitsOne = 0,
  kStopBitsOneAndHalf = 1,
  kStopBitsTwo = 2,
};

// The line settings the uploader reads and changes; everything else the
// driver reports is left as it is.
struct LineSettings {
  uint32_t baudRate = 0;
  uint8_t byteSize = 0;
  Parity parity = kParityNone;
  StopBits stopBits = kStopBitsOne;
};

// Result of a status query: received bytes waiting to be read.
struct PortStatus {
  uint32_t cbInQue = 0;
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  virtual bool getSettings(LineSettings& settings) = 0;
  // Also makes the line carry bytes unchanged both ways (no echo, no CR/LF
  // translation), which a Windows port always does.
  virtual bool setSettings(const LineSettings& settings) = 0;
  // Aborts pending operations; bytes already buffered by the driver stay.
  virtual bool purge() = 0;
  // Writes every byte or fails; partial writes and interruptions are retried.
  virtual bool write(const uint8_t* data, size_t length) = 0;
  // Bytes waiting, plus the driver's error flags (cleared by the query).
  virtual bool queryStatus(PortStatus& status, uint32_t& errors) = 0;
  // Reads at most `capacity` bytes of those already waiting; returns the count.
  virtual size_t read(uint8_t* buffer, size_t capacity) = 0;
  // Blocks until bytes are waiting or `timeout` passes; true when bytes wait.
  // Returns false at once when the port has failed (see lastError()).
  virtual bool waitReadable(std::chrono::milliseconds timeout) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;

  // The failure of the latest operation: None after one that succeeded, and
  // after a waitReadable() that simply timed out.
  virtual PortError lastError() const = 0;
  virtual std::string lastErrorText() const = 0;
};

struct PortOpenResult {
  std::unique_ptr<SerialPort> port;  // null when the open failed
  PortError error = PortError::None;
  std::string devicePath;  // what the name resolved to
  std::string message;     // the OS's own words, for messages and logs
};

// Whether a port whose line settings cannot be set is unusable. On POSIX it
// is: only the raw mode carries the bytes unchanged, and a cooked line mangles
// the image. A Windows driver always works in binary mode, and a failed
// setting there has never stopped an update.
extern const bool kLineSettingsRequired;

// Opens a port by the name the user picked ("COM3") or by a device path, for
// exclusive use, without changing its settings.
PortOpenResult openSerialPort(const std::string& name);

// What a port name refers to on this platform ("COM3" -> "/dev/ttyS2", or the
// entry of the port directory; a path stays as it is). Empty for a name that
// is neither a port name nor a path.
std::string resolvePortName(const std::string& name);

// POSIX only: the directory whose entries COM1 to COM256 map port names to
// devices ($KVUPLOADER_PORTS, else $XDG_CONFIG_HOME/kvuploader/ports, else
// ~/.config/kvuploader/ports); empty when there is no home.
std::string portDirectory();
// The port names are COM1 to COM256.
inline constexpr int kPortNameCount = 256;
// n for "COMn" with n from 1 to 256 in any case (no leading zeros); 0 otherwise.
int comPortNumber(const std::string& name);

const char* portErrorName(PortError error);

}  // namespace kv
