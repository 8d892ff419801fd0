/*
 * Chooses a record line's id: its own if that has the form of a UUID, otherwise one hashed from
 * the line's bytes.
 */
#include "engine/record_id.h"

#include <cstdlib>

#include "image/sha256.h"
#include "platform/random_id.h"

namespace {

bool isUuid(const std::string& text) {
  if (text.size() != 36) {
    return false;
  }
  // Only the 8-4-4-4-12 layout and the hex digits are checked, in either case; the version digit
  // is not.
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (dash ? c != '-' : !hex) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string recordLineId(std::string_view line, const std::string& ownId) {
  return isUuid(ownId) ? ownId : derivedLineId(line);
}

std::string derivedLineId(std::string_view bytes) {
  kv::image::Sha256 hash;
  hash.update(bytes.data(), bytes.size());
  const std::string hex = hash.hex();
  unsigned char id[16] = {};
  // Two hex digits make one byte, so i = 3 reads digits 6 and 7; 16 bytes use the first 32 digits.
  for (size_t i = 0; i < sizeof id && hex.size() >= 32; ++i) {
    id[i] = static_cast<unsigned char>(std::strtoul(hex.substr(i * 2, 2).c_str(), nullptr, 16));
  }
  return kv::uuidText(id, 8);
}
