/*
 * Fills 16 bytes from the system's preferred generator and formats them as a version 4 UUID.
 */
#include <windows.h>

#include <bcrypt.h>

#include "platform/random_id.h"

namespace kv {

std::string randomUuid() {
  unsigned char bytes[16];
  if (::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    return {};
  }
  return uuidText(bytes, 4);
}

}  // namespace kv
