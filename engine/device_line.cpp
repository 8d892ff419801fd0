#include "engine/device_line.h"

bool setDeviceLine(kv::SerialPort& port, kv::LineSettings& settings) {
  port.getSettings(settings);
  settings.baudRate = 115200;
  settings.byteSize = 8;
  settings.parity = kv::kParityNone;
  settings.stopBits = kv::kStopBitsOne;
  return port.setSettings(settings) || !kv::kLineSettingsRequired;
}
