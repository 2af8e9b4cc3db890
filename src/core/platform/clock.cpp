#include "core/platform/clock.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>

namespace voluminar {
namespace {

CalendarTime FromTm(const std::tm& tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Digits only, as reproducible-build tools set it; anything else is ignored rather than
// read as 0 (1970) or as a partial number.
std::optional<std::time_t> PinnedEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return std::nullopt;
  for (const char* c = text; *c != '\0'; ++c)
    if (*c < '0' || *c > '9') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long long seconds = std::strtoull(text, &end, 10);
  if (errno == ERANGE || seconds > static_cast<unsigned long long>(std::numeric_limits<std::time_t>::max()))
    return std::nullopt;
  return static_cast<std::time_t>(seconds);
}

}  // namespace

std::time_t Now() { return PinnedEpoch().value_or(std::time(nullptr)); }

bool ClockIsPinned() { return PinnedEpoch().has_value(); }

CalendarTime ToStampZone(std::time_t t) { return ClockIsPinned() ? ToUtc(t) : ToLocal(t); }

int StampZoneOffsetMinutes(std::time_t t) { return ClockIsPinned() ? 0 : LocalOffsetMinutes(t); }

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
