#include "system_menu.h"

namespace kvui {

bool programOwnsSystemMenu() {
  return false;
}

bool appendSystemMenuItem(std::uintptr_t /*window*/, unsigned /*commandId*/,
                          const std::u16string& /*text*/) {
  return false;
}

bool systemCommandOf(const void* /*nativeMessage*/, unsigned& /*commandId*/) {
  return false;
}

}  // namespace kvui
