#pragma once
// The write speeds a person picks from (in x, 176.5 kB/s each), shared by the burn window's
// speed list and the command line's report of the speed a drive took.

#include <array>
#include <vector>

namespace voluminar::burn {

// Index 0 stands for the drive's fastest. There is no 44x: 40x is followed by 48x.
inline constexpr std::array<int, 21> kWriteSpeeds = {0,  2,  4,  8,  12, 16, 20, 24, 28, 32, 36,
                                                     40, 48, 52, 56, 60, 64, 68, 72, 76, 80};

// The largest table speed not above the speed a drive reports (in x); 0 below 2x.
int TableSpeedAtMost(int speed);

// The speeds to offer for a drive whose fastest write is maxWriteSpeedKbps, from the highest
// down to 2x (always offered, even to a drive that reports less). "Max" is the caller's.
std::vector<int> OfferedWriteSpeeds(int maxWriteSpeedKbps);

}  // namespace voluminar::burn
