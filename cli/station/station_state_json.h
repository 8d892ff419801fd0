#pragma once
// The station's state as one JSON object, for a program that watches the
// station (the dashboard's /api/state and its events):
// {"station", "image": {"path", "sha256", "header"}, "startedAt",
//  "slots": [{"slot", "port", "identity", "state", "percent", "try",
//             "passed", "failed", "last": {"result", "resultName", "cause",
//             "failingLine", "message", "log", "end"} or null}],
//  "totals": {"passed", "failed", "passRate", "boardsPerHour"},
//  "recent": [{"slot", "port", "result", ...as "last"}]}
// "result" is "PASS" or "FAIL"; "state" is slotPhaseName(); times are UTC
// as the record writes them; a text that is not UTF-8 has its bad bytes
// replaced when the object is dumped.

#include <nlohmann/json.hpp>

#include "cli/station/station_model.h"

namespace kvcli {

nlohmann::ordered_json stationStateJson(const StationSnapshot& snapshot);

}  // namespace kvcli
