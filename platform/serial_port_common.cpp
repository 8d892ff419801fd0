/*
 * Reads the number out of a COM name and words port errors, without any platform calls.
 */
#include <cctype>

#include "platform/serial_port.h"

namespace kv {

int comPortNumber(const std::string& name) {
  // Four to six characters keep name[3] in range and the number at 999 or less, so it cannot
  // overflow; a first digit of 0 rules out COM0 and COM01.
  if (name.size() < 4 || name.size() > 6 || name[3] == '0') {
    return 0;
  }
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) {
      return 0;
    }
  }
  int number = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') {
      return 0;
    }
    number = number * 10 + (name[i] - '0');
  }
  // COM256 gives 256, COM257 gives 0.
  return number <= kPortNameCount ? number : 0;
}

const char* portErrorName(PortError error) {
  switch (error) {
    case PortError::None:
      return "no error";
    case PortError::NotFound:
      return "no such port";
    case PortError::Busy:
      return "port in use by another program";
    case PortError::AccessDenied:
      return "access denied";
    case PortError::InvalidName:
      return "invalid port name";
    case PortError::Disconnected:
      return "device disconnected";
    case PortError::Io:
      return "I/O error";
  }
  // Reached only by a value outside the enumerators.
  return "unknown error";
}

}  // namespace kv
