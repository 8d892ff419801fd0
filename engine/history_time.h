#pragma once
// Times as a user writes them for --since and --until, and as the record
// holds them.

#include <chrono>
#include <optional>
#include <string_view>

// The stretch of time a text names, to the precision it is written in:
// "2026-12-18" is that whole day, "12:37" the whole minute. --since takes its
// beginning, --until its end, so `--since X --until X` is all of X.
struct TimeSpan {
  std::chrono::system_clock::time_point begin;
  std::chrono::system_clock::time_point end;  // not included
};

// ISO 8601: a date (2026-12-18), a date and a time after a space or T
// (2026-12-18 12:37, 2026-12-18T12:37:05.250), a time alone meaning today
// (12:37); a zone (Z, +09:00, -0500, +09) or else local time; "today",
// "yesterday". None for anything else, or a date or time that does not exist.
std::optional<TimeSpan> parseTimeSpan(std::string_view text,
                                      std::chrono::system_clock::time_point now);

// A record's time ("2026-12-15T20:41:07.315Z"); none when it is not one.
std::optional<std::chrono::system_clock::time_point> recordTime(std::string_view text);
