#pragma once
// Sets TZ for the life of one test and restores it after.

#include <ctime>

#include "support/scoped_environment.h"

namespace voluminar::test {

class TimeZone {
 public:
  explicit TimeZone(const char* tz) : tz_("TZ", tz) { tzset(); }

 private:
  // Members end in reverse order: TZ is put back first, then the zone is read again.
  struct ReadZoneAtEnd {
    ~ReadZoneAtEnd() { tzset(); }
  } readZoneAtEnd_;
  ScopedEnvironment tz_;
};

}  // namespace voluminar::test
