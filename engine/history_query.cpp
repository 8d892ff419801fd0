/*
 * Turns one JSON line of the record into a HistoryEntry and tests that entry against a
 * HistoryQuery. Fields that are missing or of another type become empty or zero instead of raising
 * an error, so the test works on plain values and never touches JSON. The conditions of a query
 * are joined by "and", and one left at its default lets every entry through.
 */
#include "engine/history_query.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/history_time.h"

namespace {

using json = nlohmann::json;

std::string text(const json& line, const char* name) {
  const auto it = line.find(name);
  return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int number(const json& line, const char* name) {
  const auto it = line.find(name);
  return it != line.end() && it->is_number_integer() ? it->get<int>() : 0;
}

// Only `text` is folded, and only A to Z, so a capital in `lowerPrefix` never matches. An empty
// prefix fits anything, even an empty `text`.
bool beginsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) {
    return false;
  }
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
    if (c != lowerPrefix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool isRecordResultName(std::string_view name) {
  return std::find(std::begin(kRecordResultNames), std::end(kRecordResultNames), name) !=
         std::end(kRecordResultNames);
}

HistoryEntry historyEntryOf(const json& line) {
  HistoryEntry entry;
  entry.start = recordTime(text(line, "start"));
  entry.host = text(line, "host");
  entry.port = text(line, "port");
  entry.device = text(line, "device");
  entry.resultName = text(line, "resultName");
  entry.station = text(line, "station");
  entry.slot = number(line, "slot");
  entry.tryNumber = number(line, "try");
  // A missing or null identity leaves the serial empty, which then fails a query that names one.
  const auto identity = line.find("identity");
  if (identity != line.end() && identity->is_object()) {
    entry.serial = text(*identity, "serialNumber");
  }
  entry.sha256 = text(line, "sha256");
  return entry;
}

bool matches(const HistoryQuery& query, const HistoryEntry& entry) {
  const auto is = [](const std::string& wanted, const std::string& value) {
    return wanted.empty() || value == wanted;
  };
  // A line without a start cannot be shown to lie in the range, so it is dropped; this also guards
  // the dereferences of entry.start below.
  if ((query.since || query.until) && !entry.start) {
    return false;
  }
  return (!query.since || *entry.start >= *query.since) &&
         (!query.until || *entry.start < *query.until) &&
         (query.results.empty() || std::find(query.results.begin(), query.results.end(),
                                             entry.resultName) != query.results.end()) &&
         (!query.failedOnly || entry.resultName != kUpdatedResult) &&
         (query.port.empty() || entry.port == query.port || entry.device == query.port) &&
         is(query.station, entry.station) && (query.slot == 0 || entry.slot == query.slot) &&
         is(query.serial, entry.serial) && is(query.host, entry.host) &&
         beginsWithIgnoringCase(entry.sha256, query.sha256Prefix);
}
