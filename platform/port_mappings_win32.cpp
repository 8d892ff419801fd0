#include <string>
#include <vector>

#include "platform/port_mappings.h"

namespace kv {

// Windows names its ports itself: there is no port directory.
const bool kPortNamesMappedPerUser = false;

std::vector<PortMapping> listPortMappings() {
  return {};
}

std::string mappingHint() {
  return {};
}

}  // namespace kv
