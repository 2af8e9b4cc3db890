#pragma once
// Directory record dates beside RecDateToTime (cindervale.h): the one reading of their
// offset byte, and the date that names an instant.

#include <cstdint>
#include <ctime>

namespace voluminar {

// The seventh byte of a record's date (and of a Rock Ridge time): the zone its fields are in,
// signed, in quarter hours east of UTC. A byte out of range is taken as no offset, as the
// Linux kernel takes it: genisoimage writes one 24 hours off for dates from 2038 on, whose
// fields still name the right day.
int RecDateOffsetQuarters(uint8_t offsetByte);

// The record date naming instant t: UTC fields, no offset. False, and recDate left as it was,
// when t lies outside the years a record holds (1900 to 2155).
bool TimeToRecDate(std::time_t t, uint8_t recDate[7]);

}  // namespace voluminar
