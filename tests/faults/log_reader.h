#pragma once
// Reads an update log back: its entries, and the bytes of every read from the
// port in the order they came, to hold against what the device says it sent.

#include <string>
#include <string_view>
#include <vector>

namespace kvfaults {

struct LogEntry {
  std::string marker;  // as the program wrote it, ending in LF; empty before the first
  std::string data;    // everything written after the marker, up to the next one
};

// Cuts the log at its markers, after turning each stored CR LF back into the
// LF that was written. Data that held a marker's text would be cut there too;
// the simulated device never sends any, nor do our commands and images.
std::vector<LogEntry> readLogEntries(std::string_view onDisk);

// The data after every "rcvbuf" and "rcvbuf2" marker, joined in order.
std::string receivedBytes(const std::vector<LogEntry>& entries);

// The chunks the device wrote, from kvsim's --trace ("S <hex>" lines).
std::vector<std::string> sentChunks(std::string_view trace);

// The first chunk that cannot be found in `text` after the ones before it;
// -1 when all of them are there, in order.
int firstChunkMissing(std::string_view text, const std::vector<std::string>& chunks);

}  // namespace kvfaults
