#pragma once
// A question put to the record of updates ("every failure of station line3-a
// since Tuesday", "what went into the board behind adapter A50285BI"), and
// whether one line of the record answers it. The file and a database answer
// the same question: this is what both mean by it.

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every resultName an update's line can carry, for refusing a typo.
inline constexpr std::string_view kRecordResultNames[] = {
    "updated",       "transfer-failed",          "stopped",          "worker-not-started",
    "image-refused", "image-or-log-unavailable", "port-open-failed", "identity-changed",
    "no-answer",     "process-failed",           "process-ended"};
// The one result that is not a failure.
inline constexpr std::string_view kUpdatedResult = "updated";

bool isRecordResultName(std::string_view name);

struct HistoryQuery {
  using Instant = std::chrono::system_clock::time_point;
  // Kept: lines that started at or after `since` and before `until`.
  std::optional<Instant> since;
  std::optional<Instant> until;
  std::vector<std::string> results;  // kept: resultName is one of them; empty: any
  bool failedOnly = false;           // kept: resultName is not "updated"
  std::string port;                  // kept: port or device is this; empty: any
  std::string station;               // kept: the station's name is this
  int slot = 0;                      // kept: the station's slot is this; 0: any
  std::string serial;                // kept: the adapter's USB serial number is this
  std::string sha256Prefix;          // kept: the image's SHA-256 begins so (lower case)
  std::string host;                  // kept: the host is this
  bool summary = false;              // per station and day instead of the lines
};

// What a query looks at in an update's line of the record.
struct HistoryEntry {
  std::optional<HistoryQuery::Instant> start;  // none: not a time this program writes
  std::string host;
  std::string port;
  std::string device;
  std::string resultName;
  std::string station;  // empty outside a station
  int slot = 0;         // 0 outside a station
  int tryNumber = 0;    // 0 outside a station
  std::string serial;   // identity.serialNumber
  std::string sha256;
};

// `line` is one object of the record (an update's, not an event's).
HistoryEntry historyEntryOf(const nlohmann::json& line);

bool matches(const HistoryQuery& query, const HistoryEntry& entry);
