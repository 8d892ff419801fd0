#include <filesystem>
#include <string>
#include <system_error>

#include "list_ports.h"
#include "serial_port.h"

namespace kvcli {

namespace fs = std::filesystem;

std::vector<PortMapping> listPortMappings() {
  std::vector<PortMapping> mappings;
  for (int n = 1; n <= kv::kPortNameCount; ++n) {
    const std::string name = "COM" + std::to_string(n);
    // COM names count from 1 and ttyS devices from 0, so an unmapped COM3 comes back as
    // /dev/ttyS2.
    const std::string resolved = kv::resolvePortName(name);
    // Without an entry a name falls back to the ttyS device.
    if (resolved.empty() || resolved == "/dev/ttyS" + std::to_string(n - 1)) {
      continue;
    }
    std::error_code error;
    // canonical follows links to the end and fails on one that dangles. The entry is then still
    // listed, with an empty target.
    const fs::path target = fs::canonical(resolved, error);
    mappings.push_back({name, resolved, error ? std::string() : target.string()});
  }
  return mappings;
}

std::string mappingHint() {
  return "  none; other COMn names stand for /dev/ttyS<n-1>. To map one:\n"
         "    mkdir -p ~/.config/kvuploader/ports\n"
         "    ln -s /dev/serial/by-id/<adapter> ~/.config/kvuploader/ports/COM3\n";
}

}  // namespace kvcli
