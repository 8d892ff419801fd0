#pragma once
// Command line of kvsim.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/device.h"

namespace kv::sim {

struct SimOptions {
  DeviceOptions device;
  uint32_t baud = 0;  // 0: bytes go as fast as the pseudo-terminal takes them
  Micros lineLatency{0};
  bool split = false;
  bool exitAfterReset = false;
  std::string link;
  std::string out;
  std::string trace;
  std::string traceRawRx;
  std::string traceRawTx;
};

struct ParsedOptions {
  std::optional<SimOptions> options;  // empty on error or --help
  bool help = false;
  std::string error;
};

ParsedOptions parseOptions(const std::vector<std::string>& args);
const char* usageText();

}  // namespace kv::sim
