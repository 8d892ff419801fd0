#pragma once
// The device's line, set the same way by everything that opens its port: the
// update and the station's look at a slot.

#include "platform/serial_port.h"

// Sets 115200 baud, 8 data bits, no parity and one stop bit on `port`; flow
// control and the rest stay as the driver has them. `settings` gets what was
// asked for. False when the port refused them on a system where they must be
// set (the port's lastError() says why).
bool setDeviceLine(kv::SerialPort& port, kv::LineSettings& settings);
