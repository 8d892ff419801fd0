#include <string>
#include <vector>

#include "cli/single/list_ports.h"

namespace kvcli {

// Windows names its ports itself: there is no port directory.
std::vector<PortMapping> listPortMappings() {
  return {};
}

std::string mappingHint() {
  return {};
}

}  // namespace kvcli
