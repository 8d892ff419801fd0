#include <cstdlib>

#include "platform/user_folders.h"

namespace kv {

std::string userStateFolder() {
  // A relative XDG_STATE_HOME is invalid by its own rules and is ignored.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    return std::string(state) + "/kvuploader";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::string(home) + "/.local/state/kvuploader";
  }
  return {};
}

}  // namespace kv
