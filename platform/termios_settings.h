#pragma once
// How the port's line settings map onto termios (POSIX builds only). Kept
// apart from the port so that the mapping can be checked on its own: a
// pseudo-terminal, the only port a test has, always reports 8 bits without
// parity whatever it is told.

#include <termios.h>

#include <string>

#include "platform/serial_port.h"

namespace kv {

// Puts `line` into `tio`; false, with `why` and `tio` untouched, for values
// termios cannot express (an unknown speed, 1.5 stop bits, mark or space
// parity).
bool toTermios(const LineSettings& line, termios& tio, std::string& why);
// The line settings `tio` describes; baudRate 0 for a speed we do not know.
LineSettings fromTermios(const termios& tio);

}  // namespace kv
