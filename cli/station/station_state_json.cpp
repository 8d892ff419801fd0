/*
 * Walks a station snapshot once and copies it into an ordered JSON tree: an entry per slot, an
 * entry per recent result, and the totals beside them. Slots and recent results go through the
 * same result helper, so both carry the same result keys. Absent values become null, and no state
 * is kept between calls.
 */
#include "cli/station/station_state_json.h"

#include <cmath>

#include "engine/update_record.h"

namespace kvcli {

namespace {

using json = nlohmann::ordered_json;

// A default-built json is null, so the key stays in the object and a reader need not test for a
// missing one.
json optionalNumber(const std::optional<int>& value) {
  return value ? json(*value) : json();
}

json optionalText(const std::string& value) {
  return value.empty() ? json() : json(value);
}

// One decimal: a figure for people, not a float's last digits.
double tenths(double value) {
  // Halves round away from zero: 87.25 becomes 872.5, then 873, and comes out as 87.3.
  return std::round(value * 10.0) / 10.0;
}

// Adds to whatever keys the object already holds; the ordered type keeps them in the order of
// these lines.
void addResult(json& object, const SlotResult& result) {
  object["result"] = result.passed ? "PASS" : "FAIL";
  object["resultName"] = result.resultName;
  object["cause"] = optionalText(result.cause);
  object["failingLine"] = optionalNumber(result.failingLine);
  object["message"] = result.message;
  object["log"] = optionalText(result.log);
  object["end"] = utcTimestamp(result.end);
}

json slotJson(const SlotModel& slot) {
  // Stays null until the slot has a first result; only then does it become an object.
  json last;
  if (slot.last) {
    last = json::object();
    addResult(last, *slot.last);
  }
  return {{"slot", slot.slot},
          {"port", slot.port},
          {"identity", slot.identity},
          {"state", slotPhaseName(slot.phase)},
          {"percent", slot.percent()},
          {"try", slot.tryNumber},
          {"passed", slot.passed},
          {"failed", slot.failed},
          {"last", last}};
}

}  // namespace

nlohmann::ordered_json stationStateJson(const StationSnapshot& snapshot) {
  json slots = json::array();
  for (const SlotModel& slot : snapshot.slots) {
    slots.push_back(slotJson(slot));
  }
  json recent = json::array();
  for (const RecentResult& entry : snapshot.recent) {
    // The slot and port go in first, so that the result's keys follow them at the same level, not
    // nested as under a slot's "last".
    json item = {{"slot", entry.slot}, {"port", entry.port}};
    addResult(item, entry.result);
    recent.push_back(std::move(item));
  }
  const std::optional<double> passRate = snapshot.passRate();
  return {
      {"station", snapshot.station},
      {"image",
       {{"path", snapshot.image.path},
        {"sha256", snapshot.image.sha256},
        {"header", snapshot.image.header}}},
      {"startedAt", utcTimestamp(snapshot.startedAt)},
      {"slots", std::move(slots)},
      {"totals",
       {{"passed", snapshot.passed},
        {"failed", snapshot.failed},
        {"passRate", passRate ? json(tenths(*passRate)) : json()},
        {"boardsPerHour", tenths(snapshot.boardsPerHour())}}},
      // Why the record took no line lately (none once it does).
      {"recordError", optionalText(snapshot.recordError)},
      {"recordRequired", snapshot.recordRequired},
      // The record's lines that wait for the database of --record-db.
      {"recordWaiting",
       {{"lines", snapshot.recordWaiting}, {"since", optionalText(snapshot.recordWaitingSince)}}},
      {"recent", std::move(recent)}};
}

}  // namespace kvcli
