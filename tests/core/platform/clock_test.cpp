/*
 * Checks the conversion of fixed instants to calendar fields and zone offsets, and how
 * SOURCE_DATE_EPOCH pins the clock. Each test sets its own zone or environment variable through a
 * scoped object, so these must be created before the calls they affect.
 */
#include "core/platform/clock.h"

#include <gtest/gtest.h>

#include "support/scoped_environment.h"
#include "support/time_zone.h"

namespace voluminar {
namespace {

constexpr std::time_t kWinter = 1734191400;  // 2024-12-14 15:50:00 UTC
constexpr std::time_t kSummer = 1720000000;  // 2024-07-03 09:46:40 UTC

// The offset belongs to the instant asked about, not to the present: one zone string gives 60
// minutes in winter and 120 in summer.
TEST(Clock, OffsetFollowsTheZoneAndItsDaylightSaving) {
  struct Case {
    const char* tz;
    std::time_t when;
    int minutes;
  } cases[] = {
      {"UTC0", kWinter, 0},   {"CET-1", kWinter, 60},    {"EST5", kWinter, -300},
      {"CET-1CEST,M3.5.0,M10.5.0/3", kWinter, 60}, {"CET-1CEST,M3.5.0,M10.5.0/3", kSummer, 120},
  };
  for (const auto& c : cases) {
    test::TimeZone zone(c.tz);
    EXPECT_EQ(LocalOffsetMinutes(c.when), c.minutes) << c.tz;
  }
}

TEST(Clock, CalendarFields) {
  test::TimeZone zone("CET-1");
  const CalendarTime utc = ToUtc(kWinter), local = ToLocal(kWinter);
  EXPECT_EQ(utc.year, 2024);
  // Months count from 1, unlike tm_mon in the C library.
  EXPECT_EQ(utc.month, 12);
  EXPECT_EQ(utc.day, 14);
  EXPECT_EQ(utc.hour, 15);
  EXPECT_EQ(utc.minute, 50);
  EXPECT_EQ(local.hour, 16);
}

// Signs, leading spaces, trailing text and values too large for the type all leave the clock
// unpinned.
TEST(Clock, SourceDateEpochPinsItOnlyWhenItIsACountOfSeconds) {
  struct Case {
    const char* value;
    bool pinned;
  } cases[] = {
      {"1734191400", true}, {"0", true},   {"", false},   {"12abc", false}, {"-5", false},
      {" 17", false},       {"1.5", false}, {"99999999999999999999999999", false},
  };
  for (const auto& c : cases) {
    test::ScopedEnvironment epoch("SOURCE_DATE_EPOCH", c.value);
    EXPECT_EQ(ClockIsPinned(), c.pinned) << '"' << c.value << '"';
    if (c.pinned) {
      EXPECT_EQ(Now(), static_cast<std::time_t>(std::stoll(c.value))) << c.value;
    }
  }
  test::ScopedEnvironment unset("SOURCE_DATE_EPOCH", nullptr);
  EXPECT_FALSE(ClockIsPinned());
}

TEST(Clock, APinnedClockStampsInUtcWhateverTheZone) {
  test::TimeZone zone("CET-1");
  test::ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1734191400");
  EXPECT_EQ(ToStampZone(kWinter).hour, 15);
  EXPECT_EQ(StampZoneOffsetMinutes(kWinter), 0);
  test::ScopedEnvironment unset("SOURCE_DATE_EPOCH", nullptr);
  // The same instant now reads 16 instead of 15, so the pin must be looked up again after the
  // environment changes, not remembered.
  EXPECT_EQ(ToStampZone(kWinter).hour, 16);
  EXPECT_EQ(StampZoneOffsetMinutes(kWinter), 60);
}

}  // namespace
}  // namespace voluminar
