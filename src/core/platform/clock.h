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

std::time_t Now();
CalendarTime ToUtc(std::time_t t);
CalendarTime ToLocal(std::time_t t);
// Offset of local time from UTC at t, in minutes east of Greenwich (daylight saving included,
// so local fields and offset together always name the true instant).
int LocalOffsetMinutes(std::time_t t);

}  // namespace voluminar
