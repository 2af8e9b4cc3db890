/*
 * Reads the zone byte of a record date and turns an instant into a record date in UTC.
 */
#include "core/model/rec_date.h"

#include "core/model/cindervale.h"

namespace voluminar {

int RecDateOffsetQuarters(uint8_t offsetByte) {
  const int offset = static_cast<int8_t>(offsetByte);
  return offset >= kRecDateMinOffset && offset <= kRecDateMaxOffset ? offset : 0;
}

bool TimeToRecDate(std::time_t t, uint8_t recDate[7]) {
  std::tm fields{};
  if (!gmtime_r(&t, &fields) || fields.tm_year < 0 || fields.tm_year > 255) return false;
  // tm_year already counts from 1900, so 2024 is stored as 124; only the month, counted from 0, is
  // shifted.
  const int values[7] = {fields.tm_year, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, 0};
  for (int i = 0; i < 7; ++i) recDate[i] = static_cast<uint8_t>(values[i]);
  return true;
}

}  // namespace voluminar
