#pragma once
// Binary-coded decimal and minute:second:frame addresses.

#include <cstdint>

namespace voluminar {

// Two BCD digits to their number (0x25 gives 25). A digit above 9 is not a number:
// throws std::invalid_argument, which the caller reports.
int BcdToInt(uint8_t value);
// A sector number of a disc address, which carries the 150-frame lead-in offset.
int MsfToLba(uint8_t minutes, uint8_t seconds, uint8_t frames);

}  // namespace voluminar
