// Which slot paths the station refuses at start instead of waiting for ever.
// A missing path usually waits: an adapter plugged in later makes its
// ttyUSB9 or its /dev/serial/by-id/ link, and a fixture's own udev link may
// have any name. Only the names of the kernel's other devices, and their
// typing slips (/dev/nul), can never become a serial port.

#include <string_view>

#include "cli/station/station.h"

namespace kvcli {

namespace {

constexpr std::string_view kDeviceFolder = "/dev/";
constexpr std::string_view kNeverSerial[] = {"nul", "zero", "full", "random", "urandom",
                                             "mem", "kmsg", "loop", "sd",     "nvme",
                                             "std", "shm",  "disk", "snd",    "dri"};

}  // namespace

bool neverASerialPath(const std::string& path, bool exists) {
  const std::string_view text(path);
  if (exists || !text.starts_with(kDeviceFolder)) {
    return false;
  }
  const std::string_view name = text.substr(kDeviceFolder.size());
  if (name.empty() || name.find('/') != std::string_view::npos) {
    return false;
  }
  for (const std::string_view stem : kNeverSerial) {
    if (name.starts_with(stem)) {
      return true;
    }
  }
  return false;
}

}  // namespace kvcli
