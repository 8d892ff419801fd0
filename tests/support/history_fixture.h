#pragma once
// A small record of two days, two stations and single updates, and the
// questions put to it with the lines that answer them (their ports, in the
// record's order) when read in Tokyo's time at noon of 2026-12-18: one table
// that the file's history and the database's both answer.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest::history {

using json = nlohmann::json;

// Each line's port names it. Tokyo is UTC+9: P1 to P5 are on 2026-12-18
// there, P6 on the 19th, P8 at the last millisecond of the 17th.
inline json updateLine(const char* port, const char* start, const char* result) {
  return {{"start", start},
          {"host", "vm"},
          {"port", port},
          {"device", std::string("/dev/pts/") + (port + 1)},
          {"identity", nullptr},
          {"sha256", "2ba534f5c3a6273128cb43b15f4ac7c72e19cc0e48509c5f76aa0a7257451691"},
          {"resultName", result}};
}

inline json onStation(json line, const char* host, const char* station, int slot, int tryNumber,
                      const char* serial) {
  line["host"] = host;
  line["station"] = station;
  line["slot"] = slot;
  line["try"] = tryNumber;
  line["identity"] = {{"vendorId", "0403"}, {"productId", "6001"}, {"serialNumber", serial}};
  return line;
}

inline std::string fixture() {
  json p4 = onStation(updateLine("P4", "2026-12-18T03:40:00.000Z", "no-answer"), "pc-3", "line3-a",
                      2, 1, "A50285BI");
  p4["sha256"] = "740ae552f53b704d72575a30fbbc05876d35f4a1d3f5e4ad16389c71801f7e2a";
  const json lines[] = {
      updateLine("P1", "2026-12-18T03:35:10.000Z", "updated"),
      onStation(updateLine("P2", "2026-12-18T03:37:00.000Z", "transfer-failed"), "pc-3", "line3-a",
                1, 1, "FT4XKQ2C"),
      onStation(updateLine("P3", "2026-12-18T03:38:30.000Z", "updated"), "pc-3", "line3-a", 1, 2,
                "FT4XKQ2C"),
      p4,
      onStation(updateLine("P5", "2026-12-18T03:41:00.000Z", "updated"), "pc-3", "line3-a", 1, 1,
                "FT4XKQ2C"),
      {{"event", "cycle-end"}, {"time", "2026-12-18T03:42:00.000Z"}, {"port", "P2"}},
      onStation(updateLine("P6", "2026-12-18T15:30:00.000Z", "updated"), "pc-4", "line3-b", 1, 1,
                "A50285BI"),
      updateLine("P8", "2026-12-17T14:59:59.999Z", "port-open-failed"),
      updateLine("P9", "not a time", "stopped"),
  };
  std::string text;
  for (const json& line : lines) {
    text += line.dump() + "\n";
  }
  return text + "{\"start\":\"2026-12-18T0\n";  // cut by a power loss
}

struct QueryCase {
  std::vector<std::string_view> args;  // after --history
  std::string kept;                    // the ports of the kept lines, in order
};

// The virtual clock's start for the table: 2026-12-18T03:00:00Z, noon in Tokyo.
inline constexpr long long kTableNow = 1'797'562'800;

inline std::vector<QueryCase> queryCases() {
  return {

      {{}, "P1 P2 P3 P4 P5 P6 P8 P9"},
      // times are instants, not texts: 12:37 local is 03:37 UTC
      {{"--since", "2026-12-18 12:37"}, "P2 P3 P4 P5 P6"},
      {{"--since", "12:37"}, "P2 P3 P4 P5 P6"},
      // --until takes in the whole of the minute, second or day it names
      {{"--since", "12:37", "--until", "12:37"}, "P2"},
      {{"--since", "12:37", "--until", "12:38"}, "P2 P3"},
      {{"--since=2026-12-18T03:38:30Z", "--until=2026-12-18T03:40:00Z"}, "P3 P4"},
      {{"--until", "2026-12-18T12:37+09:00"}, "P1 P2 P8"},
      {{"--since", "today"}, "P1 P2 P3 P4 P5 P6"},
      {{"--since", "today", "--until", "today"}, "P1 P2 P3 P4 P5"},
      {{"--since", "yesterday", "--until", "yesterday"}, "P8"},
      {{"--since", "2026-12-19"}, "P6"},
      {{"--until", "2026-12-17"}, "P8"},
      {{"--result", "updated"}, "P1 P3 P5 P6"},
      {{"--result", "no-answer", "--result", "stopped"}, "P4 P9"},
      {{"--failed"}, "P2 P4 P8 P9"},
      {{"--failed", "--since", "today"}, "P2 P4"},
      {{"--port", "P4"}, "P4"},
      {{"--port", "/dev/pts/5"}, "P5"},
      {{"--station", "line3-a"}, "P2 P3 P4 P5"},
      {{"--station=line3-b"}, "P6"},
      {{"--station", "line3-a", "--slot", "1"}, "P2 P3 P5"},
      {{"--slot", "2"}, "P4"},
      {{"--serial", "A50285BI"}, "P4 P6"},
      {{"--serial", "A50285B"}, ""},
      {{"--sha256", "740AE5"}, "P4"},
      {{"--sha256", "2ba534f5c3a6"}, "P1 P2 P3 P5 P6 P8 P9"},
      {{"--host", "pc-4"}, "P6"},
      {{"--host", "vm", "--result", "port-open-failed"}, "P8"}};
}

}  // namespace kvtest::history
