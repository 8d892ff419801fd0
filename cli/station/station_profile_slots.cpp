#include "cli/station/station_profile_slots.h"

#include <optional>

#include "platform/serial_devices.h"
#include "platform/serial_port.h"
#include "texts/cli_station.h"

namespace kvcli {

namespace {

using kv::StableNameKind;

// What each kind of name goes on naming, for whoever runs the profile.
const char* lasting(StableNameKind kind) {
  switch (kind) {
    case StableNameKind::Selector:
      return texts::cli::kNamesTheAdapterEverywhere;
    case StableNameKind::ById:
      return texts::cli::kNamesTheAdapterByItsLink;
    case StableNameKind::ByPath:
      return texts::cli::kNamesTheSocket;
    case StableNameKind::DevicePath:
      return texts::cli::kNamesTheDevice;
  }
  return texts::cli::kNamesTheDevice;
}

ProfileSlot comSlot(const std::string& given, const std::vector<kv::SerialDevice>& devices,
                    bool namesMappedPerUser) {
  ProfileSlot slot{given, given, true, {}, StableNameKind::DevicePath};
  const std::optional<kv::SerialDevice> device = kv::portNameDevice(given);
  if (!device) {
    return slot;
  }
  const kv::StableName name = kv::stablePortName(*device, devices);
  slot.ledTo = device->devicePath;
  slot.kind = name.kind;
  // Where the system names its ports, its COMn is as good as its node.
  if (namesMappedPerUser || name.kind != StableNameKind::DevicePath) {
    slot.stored = name.name;
  }
  return slot;
}

}  // namespace

std::vector<ProfileSlot> profileSlots(const std::vector<std::string>& given,
                                      bool namesMappedPerUser) {
  std::vector<ProfileSlot> slots;
  std::vector<kv::SerialDevice> devices;
  bool listed = false;
  for (const std::string& port : given) {
    if (kv::comPortNumber(port) == 0) {
      slots.push_back({port, port, false, {}, StableNameKind::DevicePath});
      continue;
    }
    if (!listed) {
      devices = kv::listSerialDevices(kv::deviceSources());
      listed = true;
    }
    slots.push_back(comSlot(port, devices, namesMappedPerUser));
  }
  return slots;
}

std::vector<std::string> profileSlotLines(const std::vector<ProfileSlot>& slots,
                                          bool namesMappedPerUser) {
  std::vector<std::string> lines;
  for (const ProfileSlot& slot : slots) {
    if (!slot.comName) {
      continue;
    }
    if (slot.ledTo.empty()) {
      lines.push_back(texts::cli::profileComSlotNowhere(slot.given, namesMappedPerUser));
    } else if (namesMappedPerUser) {
      lines.push_back(
          texts::cli::profileComSlot(slot.given, slot.ledTo, slot.stored, lasting(slot.kind)));
    } else if (slot.stored != slot.given) {
      lines.push_back(texts::cli::profileSlotNamed(slot.given, slot.stored, lasting(slot.kind)));
    }
  }
  return lines;
}

}  // namespace kvcli
