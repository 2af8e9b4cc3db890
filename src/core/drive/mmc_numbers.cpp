/*
 * Converts between the numbers drives use and those the program works with, without sending a
 * command; the pause used between commands sits here too.
 */
#include <cmath>
#include <thread>

#include "core/drive/mmc_commands.h"
#include "core/reader/bcd.h"

namespace voluminar {

void SleepPause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

int ProfileToDiscTypeIndex(uint16_t profile) {
  static constexpr uint16_t kProfiles[] = {0x0000, 0x0001, 0x0002, 0x0003, 0x0004,
                                           0x0005, 0x0008, 0x0009, 0x000A, 0x0010,
                                           0x0011, 0x0012, 0x0013, 0x0014, 0x001A,
                                           0x001B, 0x0020, 0x0021, 0x0022, 0xFFFF};
  // The position in the table is the result, so 0x0010 gives 9; inserting or reordering entries
  // shifts the indexes that callers use for DiscTypeNames.
  for (int index = 0; index < static_cast<int>(std::size(kProfiles)); ++index)
    if (kProfiles[index] == profile) return index;
  return -1;
}

int MsfToFrames(uint8_t minutes, uint8_t seconds, uint8_t frames) {
  // A minute is 60 * 75 = 4500 frames, so BCD 01:02:03 gives 4500 + 150 + 3 = 4653.
  return BcdToInt(minutes) * 4500 + BcdToInt(seconds) * 75 + BcdToInt(frames);
}

uint16_t WriteSpeedKilobytes(int speed) {
  if (speed <= 0) return 0xFFFF;
  // Halves round away from zero: 1x is 176.5 and becomes 177.
  const long kilobytes = std::lround(speed * 176.5);
  return kilobytes >= 0xFFFF ? uint16_t{0xFFFF} : static_cast<uint16_t>(kilobytes);
}

}  // namespace voluminar
