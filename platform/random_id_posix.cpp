/*
 * Draws 16 bytes from getrandom(), looping until all have arrived, and formats them as a version 4
 * UUID.
 */
#include <sys/random.h>

#include <cerrno>
#include <cstddef>

#include "platform/random_id.h"

namespace kv {

std::string randomUuid() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno != EINTR) {
      return {};
    }
    // An interrupted call adds nothing and is tried again.
    got += n > 0 ? static_cast<size_t>(n) : 0;
  }
  return uuidText(bytes, 4);
}

}  // namespace kv
