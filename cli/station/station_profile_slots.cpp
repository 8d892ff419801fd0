#include "cli/station/station_profile_slots.h"

#include <filesystem>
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

// What a port-directory entry points at, as the user wrote it (made
// absolute): for a device known by its node alone, a fixture's udev link or a
// simulated device's link outlasts the node it leads to today (/dev/pts/7).
std::string entryTarget(const std::string& given, const std::string& node) {
  const std::filesystem::path entry = kv::resolvePortName(given);
  std::error_code error;
  if (!std::filesystem::is_symlink(entry, error)) {
    return node;
  }
  const std::filesystem::path target = std::filesystem::read_symlink(entry, error);
  if (error) {
    return node;
  }
  return (target.is_absolute() ? target : entry.parent_path() / target).lexically_normal().string();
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
  if (name.kind != StableNameKind::DevicePath) {
    slot.stored = name.name;
  } else if (namesMappedPerUser) {
    slot.stored = entryTarget(given, name.name);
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
