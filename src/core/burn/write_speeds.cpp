/*
 * Maps the speeds drives report onto the ascending kWriteSpeeds table.
 */
#include "core/burn/write_speeds.h"

#include <cmath>

namespace voluminar::burn {

int TableSpeedAtMost(int speed) {
  int shown = 0;
  for (int table : kWriteSpeeds)
    if (table <= speed) shown = table;
  return shown;
}

std::vector<int> OfferedWriteSpeeds(int maxWriteSpeedKbps) {
  const long max = std::lround(maxWriteSpeedKbps / 176.5);
  std::vector<int> offered;
  for (std::size_t i = 1; i < kWriteSpeeds.size(); ++i) {
    offered.insert(offered.begin(), kWriteSpeeds[i]);
    // 7056 kB/s rounds to 40x; the next entry, 48, exceeds it, so the list runs from 40 down to 2.
    if (i + 1 < kWriteSpeeds.size() && kWriteSpeeds[i + 1] > max) break;
  }
  return offered;
}

}  // namespace voluminar::burn
