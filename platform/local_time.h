#pragma once
// Local time, as the C library's time zone has it (TZ, or the system's).

#include <cstdint>
#include <optional>

namespace kv {

struct CivilTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Seconds since 1970-01-01 00:00 UTC of a local wall-clock time; a time in a
// gap of a clock change is moved as the C library moves it. None when the C
// library cannot place it.
std::optional<int64_t> localToSeconds(const CivilTime& local);
// The local wall-clock time of a moment.
CivilTime localCivil(int64_t seconds);

}  // namespace kv
