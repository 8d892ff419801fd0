#include <string>
#include <vector>

#include "platform/port_mappings.h"

namespace kv {

// Windows names its ports itself: there is no port directory.
std::vector<PortMapping> listPortMappings() {
  return {};
}

std::string mappingHint() {
  return {};
}

}  // namespace kv
