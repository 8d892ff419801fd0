#pragma once
// The COMn names that the port directory maps on this machine, and how to
// map one where none is. One implementation per platform.

#include <string>
#include <vector>

namespace kv {

struct PortMapping {
  std::string name;    // COM3
  std::string entry;   // the port directory's entry
  std::string target;  // where the entry leads; empty when it leads nowhere
};

// Whether COMn means what this user's port directory maps it to (POSIX), so
// that another user or machine may find another device behind it, rather
// than a name the system gives its ports itself (Windows).
extern const bool kPortNamesMappedPerUser;

// COM1 to COM256 as far as the port directory names them.
std::vector<PortMapping> listPortMappings();

// How to map a port, for a machine without any mapping; empty where the
// system names its ports itself.
std::string mappingHint();
// The same for the port directory `directory` (empty: there is none). POSIX only.
std::string mappingHint(const std::string& directory);

}  // namespace kv
