/*
 * Turns BCD bytes and disc times into integers; MsfToLba expects plain binary values, so BCD
 * fields go through BcdToInt first.
 */
#include "core/reader/bcd.h"

#include <stdexcept>
#include <string>

namespace voluminar {

int BcdToInt(uint8_t value) {
  const int high = value >> 4, low = value & 0x0F;
  if (high > 9 || low > 9) {
    static const char kHex[] = "0123456789ABCDEF";
    throw std::invalid_argument(std::string("'") + kHex[high] + kHex[low] + "' is not a valid integer value");
  }
  return high * 10 + low;
}

int MsfToLba(uint8_t minutes, uint8_t seconds, uint8_t frames) {
  // 00:02:00 gives 0; earlier times give negative numbers.
  return minutes * 4500 + seconds * 75 + frames - 150;
}

}  // namespace voluminar
