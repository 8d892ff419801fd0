#include "platform/local_time.h"

#include <ctime>

#include "platform/local_fields.h"

namespace kv {

std::optional<int64_t> localToSeconds(const CivilTime& local) {
  std::tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  fields.tm_isdst = -1;  // whichever the zone has on that day
  const std::time_t seconds = std::mktime(&fields);
  // -1 is also the last second of 1969 UTC, a moment no record holds.
  if (seconds == static_cast<std::time_t>(-1)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(seconds);
}

CivilTime localCivil(int64_t seconds) {
  std::tm fields{};
  localFields(static_cast<std::time_t>(seconds), fields);
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

}  // namespace kv
