/*
 * Stamps the version and variant into the caller's own array, then prints it as lowercase hex in
 * groups of 8, 4, 4, 4 and 12 digits.
 */
#include <cstdio>

#include "platform/random_id.h"

namespace kv {

std::string uuidText(unsigned char (&bytes)[16], int version) {
  // The version replaces the high four bits: 0xAB with version 4 becomes 0x4B.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | (version << 4));
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string text;
  for (int i = 0; i < 16; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    text += hex;
    if (i == 3 || i == 5 || i == 7 || i == 9) {
      text += '-';
    }
  }
  return text;
}

}  // namespace kv
