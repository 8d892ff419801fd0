#pragma once
// Identifiers that stay unique across every station writing to one database:
// 128 bits from the system's random source, never from a seeded generator
// (two stations started in the same second must not draw the same ones).
// One source per platform (random_id_posix.cpp, random_id_win32.cpp).

#include <string>

namespace kv {

// A random (version 4) UUID, "8c1f3e2a-5b7d-4e01-9a3c-0d2b6f4e8a17"; empty
// when the system gave no random bytes.
std::string randomUuid();

// The UUID text form of 16 bytes, with the version and variant bits set.
std::string uuidText(unsigned char (&bytes)[16], int version);

}  // namespace kv
