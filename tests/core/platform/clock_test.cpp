#include "core/platform/clock.h"

#include <gtest/gtest.h>

#include "support/time_zone.h"

namespace voluminar {
namespace {

constexpr std::time_t kWinter = 1734191400;  // 2024-12-14 15:50:00 UTC
constexpr std::time_t kSummer = 1720000000;  // 2024-07-03 09:46:40 UTC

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
  EXPECT_EQ(utc.month, 12);
  EXPECT_EQ(utc.day, 14);
  EXPECT_EQ(utc.hour, 15);
  EXPECT_EQ(utc.minute, 50);
  EXPECT_EQ(local.hour, 16);
}

}  // namespace
}  // namespace voluminar
