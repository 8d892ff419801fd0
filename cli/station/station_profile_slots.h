#pragma once
// What a written profile keeps of each slot given. A COMn slot means what the
// port map of the user who wrote the profile says today; whoever runs the
// profile (another user, another machine, the same bench after its adapters
// were plugged in again) may find something else behind it. So the profile
// names the device the slot leads to now, by its most lasting name.

#include <string>
#include <vector>

#include "platform/port_mappings.h"
#include "platform/stable_port_name.h"

namespace kvcli {

struct ProfileSlot {
  std::string given;   // as the command line gave it
  std::string stored;  // what the profile holds
  bool comName = false;
  // Where a COMn slot leads now, the device's path; empty when nowhere, and
  // then the slot is stored as given and waits for its port.
  std::string ledTo;
  kv::StableNameKind kind = kv::StableNameKind::DevicePath;  // of `stored`, when it was chosen
};

// The slots `given` as a profile stores them: a path or a selector as it is;
// a COMn slot that leads to a device by that device's stable name, except
// where COMn is the system's own name (`namesMappedPerUser` false) and
// nothing names the adapter better.
std::vector<ProfileSlot> profileSlots(const std::vector<std::string>& given,
                                      bool namesMappedPerUser = kv::kPortNamesMappedPerUser);

// What the writer of the profile is told of the slots, a line each: where a
// COMn slot led and what the profile names instead, or that it leads nowhere.
std::vector<std::string> profileSlotLines(const std::vector<ProfileSlot>& slots,
                                          bool namesMappedPerUser = kv::kPortNamesMappedPerUser);

}  // namespace kvcli
