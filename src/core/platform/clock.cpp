#include "core/platform/clock.h"

namespace voluminar {
namespace {

CalendarTime FromTm(const std::tm& tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

std::time_t Now() { return std::time(nullptr); }

CalendarTime ToUtc(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  return FromTm(tm);
}

CalendarTime ToLocal(std::time_t t) {
  // The zone is read once; calling tzset() here would look at /etc/localtime for every
  // listed entry. Whoever changes TZ while running calls tzset() itself.
  std::tm tm{};
  localtime_r(&t, &tm);
  return FromTm(tm);
}

int LocalOffsetMinutes(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return static_cast<int>(tm.tm_gmtoff / 60);
}

}  // namespace voluminar
