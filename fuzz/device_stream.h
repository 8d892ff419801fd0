#pragma once
// Turns fuzz input into a device: chunks of bytes arriving at chosen virtual
// times, as many reads as the input asks for.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include <memory>

#include "engine/update_job.h"
#include "testkit/scripted_port.h"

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

// One input's device: a scripted port in virtual time behind g_job, and the
// log sent nowhere; everything is put back when the input is done.
class FuzzDevice {
 public:
  explicit FuzzDevice(size_t maxRead) {
    kv::setClock(&m_clock);
    auto port = std::make_unique<kvtest::ScriptedPort>(m_clock);
    m_port = port.get();
    m_port->setMaxReadChunk(maxRead);
    g_job.m_hComm = std::move(port);
    if (!g_job.m_logFile.isOpen()) {
      g_job.m_logFile.create("/dev/null");
    }
  }
  ~FuzzDevice() {
    g_job.m_hComm.reset();
    kv::setClock(nullptr);
  }
  FuzzDevice(const FuzzDevice&) = delete;
  FuzzDevice& operator=(const FuzzDevice&) = delete;

  kvtest::VirtualClock& clock() { return m_clock; }
  kvtest::ScriptedPort& port() { return *m_port; }

 private:
  kvtest::VirtualClock m_clock;
  kvtest::ScriptedPort* m_port = nullptr;
};

}  // namespace kvfuzz
