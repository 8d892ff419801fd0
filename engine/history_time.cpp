/*
 * Parses written dates and times and places them on the system clock. readWritten() first collects
 * what the text says in a Written, and text left over after the last piece makes it invalid.
 * placed() then turns that into an instant, by the offset if one was written and by local time
 * otherwise. parseTimeSpan() widens the instant to a span and takes a missing date from `now`,
 * while recordTime() wants both date and time in the text.
 */
#include "engine/history_time.h"

#include <cstdint>

#include "platform/local_time.h"

namespace {

using namespace std::chrono;
using Instant = system_clock::time_point;

// A text read from the front, one piece at a time.
struct Reader {
  // The unread part; a failed digits() or skip() leaves it as it was, so the caller can try
  // another reading.
  std::string_view rest;

  bool digits(size_t count, int& out) {
    if (rest.size() < count) {
      return false;
    }
    out = 0;
    for (size_t i = 0; i < count; ++i) {
      if (rest[i] < '0' || rest[i] > '9') {
        return false;
      }
      out = out * 10 + (rest[i] - '0');
    }
    rest.remove_prefix(count);
    return true;
  }
  bool skip(char c) {
    if (rest.empty() || rest.front() != c) {
      return false;
    }
    rest.remove_prefix(1);
    return true;
  }
  bool skipAny(std::string_view chars) {
    return !rest.empty() && chars.find(rest.front()) != std::string_view::npos &&
           skip(rest.front());
  }
};

// What the text says, before it is placed in time.
struct Written {
  std::optional<year_month_day> date;  // none: today
  bool hasTime = false;
  kv::CivilTime clock;                // its hour, minute and second
  nanoseconds fraction{0};            // of the second
  nanoseconds precision = hours(24);  // of the last figure written
  std::optional<minutes> offset;      // east of UTC; none: local time
};

bool readDate(Reader& in, Written& out) {
  int y = 0, m = 0, d = 0;
  if (!in.digits(4, y) || !in.skip('-') || !in.digits(2, m) || !in.skip('-') || !in.digits(2, d)) {
    return false;
  }
  out.date = year_month_day{year{y}, month{unsigned(m)}, day{unsigned(d)}};
  // Refuses days the calendar lacks, such as 2026-02-30.
  return out.date->ok();
}

bool readFraction(Reader& in, Written& out) {
  int64_t scale = 1'000'000'000;
  int64_t value = 0;
  int digit = 0;
  size_t count = 0;
  // For "315" the value ends at 315 and the scale at 1'000'000: 315 ms, with a precision of 1 ms.
  while (count < 9 && in.digits(1, digit)) {
    value = value * 10 + digit;
    scale /= 10;
    ++count;
  }
  out.fraction = nanoseconds(value * scale);
  out.precision = nanoseconds(scale);
  // Refuses a point without figures, and a tenth figure, which nanoseconds cannot hold.
  return count > 0 && (in.rest.empty() || in.rest.front() < '0' || in.rest.front() > '9');
}

bool readClock(Reader& in, Written& out) {
  kv::CivilTime& c = out.clock;
  if (!in.digits(2, c.hour) || !in.skip(':') || !in.digits(2, c.minute) || c.hour > 23 ||
      c.minute > 59) {
    return false;
  }
  out.hasTime = true;
  out.precision = minutes(1);
  if (!in.skip(':')) {
    return true;
  }
  if (!in.digits(2, c.second) || c.second > 59) {
    return false;
  }
  out.precision = seconds(1);
  return !in.skipAny(".,") || readFraction(in, out);
}

// Z, +09:00, +0900 or +09.
bool readZone(Reader& in, Written& out) {
  if (in.skipAny("Zz")) {
    out.offset = minutes(0);
    return true;
  }
  const bool west = !in.rest.empty() && in.rest.front() == '-';
  if (!in.skipAny("+-")) {
    return true;  // local time
  }
  int h = 0, m = 0;
  if (!in.digits(2, h)) {
    return false;
  }
  const bool colon = in.skip(':');
  // Minutes may be left out only when nothing follows the hours: "+09" passes, "+09:" does not.
  if ((colon || !in.rest.empty()) && !in.digits(2, m)) {
    return false;
  }
  if (h > 23 || m > 59) {
    return false;
  }
  // The sign covers hours and minutes alike: "-0530" is -330 minutes.
  out.offset = (west ? -1 : 1) * (hours(h) + minutes(m));
  return true;
}

std::optional<Written> readWritten(std::string_view text) {
  Reader in{text};
  Written out;
  // A colon in third place means a time without a date, as in "12:37:05". Texts of up to five
  // characters are read as a time too, and testing the length first keeps text[2] in bounds.
  if (text.size() > 5 && text[2] != ':') {
    if (!readDate(in, out)) {
      return std::nullopt;
    }
    if (in.rest.empty()) {
      return out;
    }
    if (!in.skipAny(" Tt")) {
      return std::nullopt;
    }
  }
  if (!readClock(in, out) || !readZone(in, out) || !in.rest.empty()) {
    return std::nullopt;
  }
  return out;
}

kv::CivilTime civilOf(const year_month_day& date, const kv::CivilTime& clock) {
  return {int(date.year()),
          int(unsigned(date.month())),
          int(unsigned(date.day())),
          clock.hour,
          clock.minute,
          clock.second};
}

std::optional<Instant> placed(const year_month_day& date, const Written& w) {
  if (w.offset) {
    const auto local =
        sys_days(date) + hours(w.clock.hour) + minutes(w.clock.minute) + seconds(w.clock.second);
    // The offset is east of UTC, so it is subtracted: 12:37 at +09:00 is 03:37 UTC.
    return time_point_cast<system_clock::duration>(local - *w.offset + w.fraction);
  }
  const auto secondsSince1970 = kv::localToSeconds(civilOf(date, w.clock));
  if (!secondsSince1970) {
    return std::nullopt;
  }
  return Instant(duration_cast<system_clock::duration>(seconds(*secondsSince1970) + w.fraction));
}

// The day `now` falls on in the zone written (local when none).
year_month_day dayOf(Instant now, const std::optional<minutes>& offset) {
  if (offset) {
    // The offset is added before cutting to whole days: at 20:00 UTC it is already the next day at
    // +09:00.
    return year_month_day{floor<days>(now + *offset)};
  }
  const kv::CivilTime local = kv::localCivil(system_clock::to_time_t(now));
  return year_month_day{year{local.year}, month{unsigned(local.month)}, day{unsigned(local.day)}};
}

std::optional<TimeSpan> spanOf(const year_month_day& date, const Written& w) {
  const auto begin = placed(date, w);
  if (!begin) {
    return std::nullopt;
  }
  if (w.hasTime) {
    // "12:37" ends at 12:38, "12:37:05.250" one millisecond after it begins.
    return TimeSpan{*begin, *begin + duration_cast<system_clock::duration>(w.precision)};
  }
  // A local day is not always 24 hours long: its end is the next one's start.
  const auto end = placed(year_month_day{sys_days(date) + days(1)}, w);
  return end ? std::optional<TimeSpan>(TimeSpan{*begin, *end}) : std::nullopt;
}

}  // namespace

std::optional<TimeSpan> parseTimeSpan(std::string_view text, Instant now) {
  if (text == "today" || text == "yesterday") {
    const year_month_day today = dayOf(now, std::nullopt);
    // Counting in sys_days carries over month and year ends: the day before January 1 is December
    // 31.
    const year_month_day date = text == "today" ? today : year_month_day{sys_days(today) - days(1)};
    return spanOf(date, Written{});
  }
  const auto written = readWritten(text);
  if (!written) {
    return std::nullopt;
  }
  // A time alone takes today's date in its own zone, which may not be the local day.
  return spanOf(written->date ? *written->date : dayOf(now, written->offset), *written);
}

std::optional<Instant> recordTime(std::string_view text) {
  const auto written = readWritten(text);
  // A bare date or a bare time names no single instant, so neither is accepted here.
  if (!written || !written->date || !written->hasTime) {
    return std::nullopt;
  }
  return placed(*written->date, *written);
}
