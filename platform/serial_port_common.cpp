#include "serial_port.h"

namespace kv {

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
  return "unknown error";
}

}  // namespace kv
