#include "engine/update_record.h"

#include <cstdio>
#include <utility>

#include "kv_version.h"
#include "platform/json_text.h"
#include "platform/random_id.h"
#include "platform/record_file.h"
#include "texts/en.h"

namespace {

using json = kv::JsonValue;

json orNull(const std::string& text) {
  return text.empty() ? json() : json(text);
}

// Written as a string padded to eight digits: 0x1000 becomes "0x00001000". An absent address gives
// null, which keeps it apart from address 0.
json hexAddress(const std::optional<uint32_t>& address) {
  if (!address) {
    return json();
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(*address));
  return text;
}

json identityOf(const std::optional<kv::SerialDevice>& device) {
  if (!device) {
    return json();
  }
  // The id is split at its first colon: "1a2b:3c4d" gives vendorId "1a2b" and productId "3c4d".
  // Without a colon both are null.
  const size_t colon = device->usbId.find(':');
  const bool usb = colon != std::string::npos;
  return {{"vendorId", usb ? json(device->usbId.substr(0, colon)) : json()},
          {"productId", usb ? json(device->usbId.substr(colon + 1)) : json()},
          {"serialNumber", orNull(device->serial)},
          {"manufacturer", orNull(device->manufacturer)},
          {"product", orNull(device->product)},
          {"location", orNull(device->location)},
          {"driver", orNull(device->driver)}};
}

json imageOf(const UpdateRecordEntry& entry) {
  const auto& facts = entry.facts;
  return {{"image", orNull(entry.image)},
          {"imageSize", facts ? json(facts->size) : json()},
          {"sha256", facts ? orNull(facts->sha256) : json()},
          {"header", facts ? json(facts->header) : json()},
          {"firstAddress", facts ? hexAddress(facts->firstAddress) : json()},
          {"lastAddress", facts ? hexAddress(facts->lastAddress) : json()},
          {"lineCount", facts ? json(facts->lines) : json()}};
}

}  // namespace

std::string utcTimestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // floor rounds towards the past, so the time of day left after taking off the whole days is
  // never negative, even before 1970. Cutting to milliseconds first makes the subseconds fit the
  // three digits printed.
  const auto ms = floor<milliseconds>(time);
  const auto day = floor<days>(ms);
  const year_month_day date{day};
  const hh_mm_ss clock{ms - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()),
                int(clock.subseconds().count()));
  return text;
}

std::string recordLine(const UpdateRecordEntry& entry) {
  using namespace std::chrono;
  json line = {{"id", orNull(kv::randomUuid())}, {"start", utcTimestamp(entry.start)},
               {"end", utcTimestamp(entry.end)}, {"host", orNull(kv::hostName())},
               {"user", orNull(kv::userName())}, {"program", entry.program},
               {"version", KV_VERSION},          {"port", orNull(entry.port)},
               {"device", orNull(entry.device)}, {"identity", identityOf(entry.identity)}};
  line.update(imageOf(entry));
  line.update(json{{"result", entry.result ? json(*entry.result) : json()},
                   {"resultName", entry.resultName},
                   {"cause", causeName(entry.cause)},
                   {"message", orNull(entry.message)},
                   {"error", orNull(entry.error)},
                   {"linesSent", entry.linesSent},
                   {"resends", entry.resends},
                   {"linesUnacknowledged", entry.linesUnacknowledged},
                   {"eraseReplies", entry.eraseReplies},
                   {"failingLine", entry.failingLine ? json(*entry.failingLine) : json()},
                   {"seconds", duration<double>(entry.end - entry.start).count()},
                   {"stoppedByUser", entry.stoppedByUser},
                   {"stopSignal", orNull(entry.stopSignal)},
                   {"signals", entry.signals},
                   {"log", orNull(entry.keptLog)}});
  if (entry.slot > 0) {
    line.update(
        json{{"station", entry.stationName}, {"slot", entry.slot}, {"try", entry.tryNumber}});
  }
  return kv::dumpJson(std::move(line)) + "\n";
}

std::string appendRecord(const std::string& path, const UpdateRecordEntry& entry,
                         std::string& writtenTo) {
  // Set before the attempt, so the caller learns which path was tried even when writing fails.
  writtenTo = path.empty() ? kv::defaultRecordPath() : path;
  if (writtenTo.empty()) {
    return texts::en::kRecordHasNoPlace;
  }
  std::string error;
  if (!kv::appendLineDurably(writtenTo, recordLine(entry), error)) {
    return texts::en::recordNotWritten(error);
  }
  return {};
}
