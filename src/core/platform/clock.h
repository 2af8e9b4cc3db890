#pragma once
// Calendar time for records and descriptors.

#include <ctime>

namespace voluminar {

struct CalendarTime {
  int year = 1970;  // full year
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The clock, or the moment SOURCE_DATE_EPOCH names when it holds a valid count of seconds:
// images made with it set are the same from run to run, whatever the time and zone.
std::time_t Now();
bool ClockIsPinned();
// The calendar fields and offset that dates stamped "now" are written in: local time, or UTC
// when the clock is pinned (so the zone of the machine does not change the bytes either).
CalendarTime ToStampZone(std::time_t t);
int StampZoneOffsetMinutes(std::time_t t);
CalendarTime ToUtc(std::time_t t);
CalendarTime ToLocal(std::time_t t);
// Offset of local time from UTC at t, in minutes east of Greenwich (daylight saving included,
// so local fields and offset together always name the true instant).
int LocalOffsetMinutes(std::time_t t);

}  // namespace voluminar
