#pragma once
// Turns fuzz input into a device: chunks of bytes arriving at chosen virtual
// times, as many reads as the input asks for.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "scripted_port.h"

namespace kvfuzz {

struct StreamFacts {
  std::chrono::milliseconds lastArrival{0};
  size_t lineEnds = 0;
  std::string all;  // every byte the device sends
};

// Input layout, repeated: [delay in 10 ms steps][length][bytes...].
inline StreamFacts scheduleDevice(const uint8_t* data, size_t size, kvtest::ScriptedPort& port) {
  StreamFacts facts;
  size_t at = 0;
  while (at + 2 <= size) {
    facts.lastArrival += std::chrono::milliseconds(10 * data[at]);
    size_t length = data[at + 1];
    at += 2;
    if (length > size - at) {
      length = size - at;
    }
    std::string chunk(reinterpret_cast<const char*>(data + at), length);
    at += length;
    for (char c : chunk) {
      facts.lineEnds += c == '\n';
    }
    facts.all += chunk;
    port.arriveAt(facts.lastArrival, chunk);
  }
  return facts;
}

}  // namespace kvfuzz
