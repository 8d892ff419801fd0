// Times as a user writes them for --since and --until: the stretch of time
// each names, in the zone it is written in or the local one.

#include <gtest/gtest.h>

#include <string>

#include "engine/history_time.h"
#include "engine/update_record.h"
#include "tests/support/local_zone.h"

namespace {

using kvtest::kBerlin;
using kvtest::kNewYork;
using kvtest::kTokyo;
using kvtest::LocalZone;

struct SpanCase {
  const char* zone;  // POSIX TZ rules, so that no zone database is needed
  const char* text;
  const char* begin;  // "" when the text is refused
  const char* end;
};

// 2026-12-18 03:00 UTC: noon in Tokyo, still the 17th in New York.
const auto kNow = std::chrono::sys_days(std::chrono::year{2026} / 12 / 18) + std::chrono::hours(3);

class TimeSpans : public testing::TestWithParam<SpanCase> {};

TEST_P(TimeSpans, NameTheirStretchOfTime) {
  const SpanCase& c = GetParam();
  const LocalZone zone(c.zone);
  const auto span = parseTimeSpan(c.text, kNow);
  if (std::string(c.begin).empty()) {
    EXPECT_FALSE(span) << c.text << " gave " << utcTimestamp(span->begin);
    return;
  }
  ASSERT_TRUE(span) << c.text;
  EXPECT_EQ(utcTimestamp(span->begin), c.begin) << c.text;
  EXPECT_EQ(utcTimestamp(span->end), c.end) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Written, TimeSpans,
    testing::Values(
        SpanCase{kTokyo, "2026-12-18", "2026-12-17T15:00:00.000Z", "2026-12-18T15:00:00.000Z"},
        SpanCase{kNewYork, "2026-12-18", "2026-12-18T05:00:00.000Z", "2026-12-19T05:00:00.000Z"},
        SpanCase{kTokyo, "2026-12-18 12:37", "2026-12-18T03:37:00.000Z",
                 "2026-12-18T03:38:00.000Z"},
        SpanCase{kTokyo, "2026-12-18T12:37:05", "2026-12-18T03:37:05.000Z",
                 "2026-12-18T03:37:06.000Z"},
        SpanCase{kTokyo, "2026-12-18t12:37:05.25", "2026-12-18T03:37:05.250Z",
                 "2026-12-18T03:37:05.260Z"},
        SpanCase{kTokyo, "2026-12-18 12:37Z", "2026-12-18T12:37:00.000Z",
                 "2026-12-18T12:38:00.000Z"},
        SpanCase{kNewYork, "2026-12-18T12:37+09:00", "2026-12-18T03:37:00.000Z",
                 "2026-12-18T03:38:00.000Z"},
        SpanCase{kTokyo, "2026-12-18T12:37-0500", "2026-12-18T17:37:00.000Z",
                 "2026-12-18T17:38:00.000Z"},
        SpanCase{kTokyo, "2026-12-18T12:37+01", "2026-12-18T11:37:00.000Z",
                 "2026-12-18T11:38:00.000Z"},
        // the record's own form, as the table shows it
        SpanCase{kNewYork, "2026-12-15T20:41:22.970Z", "2026-12-15T20:41:22.970Z",
                 "2026-12-15T20:41:22.971Z"},
        // a time alone is today's, in its zone
        SpanCase{kTokyo, "12:37", "2026-12-18T03:37:00.000Z", "2026-12-18T03:38:00.000Z"},
        SpanCase{kNewYork, "12:37", "2026-12-17T17:37:00.000Z", "2026-12-17T17:38:00.000Z"},
        SpanCase{kTokyo, "23:30Z", "2026-12-18T23:30:00.000Z", "2026-12-18T23:31:00.000Z"},
        SpanCase{kTokyo, "today", "2026-12-17T15:00:00.000Z", "2026-12-18T15:00:00.000Z"},
        SpanCase{kNewYork, "today", "2026-12-17T05:00:00.000Z", "2026-12-18T05:00:00.000Z"},
        SpanCase{kTokyo, "yesterday", "2026-12-16T15:00:00.000Z", "2026-12-17T15:00:00.000Z"},
        // the day the clocks go forward has 23 hours, and back 25
        SpanCase{kBerlin, "2026-03-29", "2026-03-28T23:00:00.000Z", "2026-03-29T22:00:00.000Z"},
        SpanCase{kBerlin, "2026-10-25", "2026-10-24T22:00:00.000Z", "2026-10-25T23:00:00.000Z"},
        SpanCase{kBerlin, "2026-07-01 08:00", "2026-07-01T06:00:00.000Z",
                 "2026-07-01T06:01:00.000Z"},
        SpanCase{kTokyo, "2024-02-29", "2024-02-28T15:00:00.000Z", "2024-02-29T15:00:00.000Z"}));

INSTANTIATE_TEST_SUITE_P(
    Refused, TimeSpans,
    testing::Values(SpanCase{kTokyo, "2026-13-45", "", ""}, SpanCase{kTokyo, "2026-02-29", "", ""},
                    SpanCase{kTokyo, "2026-12-18 24:00", "", ""}, SpanCase{kTokyo, "12:60", "", ""},
                    SpanCase{kTokyo, "12:37:60", "", ""}, SpanCase{kTokyo, "2026-12-18 12", "", ""},
                    SpanCase{kTokyo, "2026-12-18 12:37 ", "", ""},
                    SpanCase{kTokyo, "2026-12-18T12:37+9", "", ""},
                    SpanCase{kTokyo, "2026-12-18T12:37+09:0", "", ""},
                    SpanCase{kTokyo, "2026-12-18T12:37+24:00", "", ""},
                    SpanCase{kTokyo, "2026-12-18Z", "", ""},
                    SpanCase{kTokyo, "2026-12-18 12:37:05.", "", ""},
                    SpanCase{kTokyo, "12:37:05.1234567890", "", ""},
                    SpanCase{kTokyo, "2026/12/18", "", ""}, SpanCase{kTokyo, "18.12.2026", "", ""},
                    SpanCase{kTokyo, "12:37pm", "", ""}, SpanCase{kTokyo, "tomorrow", "", ""},
                    SpanCase{kTokyo, "Today", "", ""}, SpanCase{kTokyo, "", "", ""},
                    SpanCase{kTokyo, "1:05", "", ""}, SpanCase{kTokyo, "+2026-12-18", "", ""}));

TEST(RecordTime, IsTheInstantOfAStartAndNothingLooser) {
  const LocalZone zone(kTokyo);
  const auto start = recordTime("2026-12-15T20:41:07.315Z");
  ASSERT_TRUE(start);
  EXPECT_EQ(utcTimestamp(*start), "2026-12-15T20:41:07.315Z");
  EXPECT_FALSE(recordTime("2026-12-15"));
  EXPECT_FALSE(recordTime("20:41:07Z"));
  EXPECT_FALSE(recordTime("yesterday"));
  EXPECT_FALSE(recordTime("2026-12-15T20:41:07.315Z "));
}

}  // namespace
