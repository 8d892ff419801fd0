/*
 * Tries COM1 up to kPortNameCount through resolvePortName() and keeps the names that resolve to
 * something other than their ttyS default, each with the path its links finally lead to. The hint
 * for mapping a port is built from the port directory, quoted for a shell where needed.
 */
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/port_mappings.h"
#include "platform/serial_port.h"
#include "texts/cli.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// The directory as a shell takes it, for commands the user may paste.
std::string shellQuoted(const std::string& text) {
  if (text.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
      std::string::npos) {
    return text;
  }
  std::string quoted = "'";
  for (const char c : text) {
    // A single quote cannot stand inside single quotes, so it closes the string, adds an escaped
    // quote and reopens it: a'b becomes 'a'\''b'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace

const bool kPortNamesMappedPerUser = true;

std::vector<PortMapping> listPortMappings() {
  std::vector<PortMapping> mappings;
  for (int n = 1; n <= kv::kPortNameCount; ++n) {
    const std::string name = "COM" + std::to_string(n);
    const std::string resolved = kv::resolvePortName(name);
    // Without an entry a name falls back to the ttyS device.
    if (resolved.empty() || resolved == "/dev/ttyS" + std::to_string(n - 1)) {
      continue;
    }
    std::error_code error;
    // Fails on an entry whose device is gone; the mapping is still listed, with an empty target.
    const fs::path target = fs::canonical(resolved, error);
    mappings.push_back({name, resolved, error ? std::string() : target.string()});
  }
  return mappings;
}

std::string mappingHint() {
  return mappingHint(kv::portDirectory());
}

std::string mappingHint(const std::string& directory) {
  const std::string head = std::string("  ").append(texts::cli::kNoMappings) + ' ';
  if (directory.empty()) {
    return head + texts::cli::kNoPortDirectory + "\n";
  }
  return head + texts::cli::howToMap(shellQuoted(directory)) + "\n";
}

}  // namespace kv
