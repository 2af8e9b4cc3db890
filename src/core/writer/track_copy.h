#pragma once
// Saving an opened image without rebuilding it: its data track's sectors copied as they are,
// their user data into a plain image (what bchunk or dd of the track gives), or whole raw
// sectors into a .bin with its cue sheet. Whatever the tree holds goes along, damaged or not,
// and so do the system area and boot records.

#include <cstdint>
#include <string>

namespace voluminar {

class TCindervale;

// Where the data track's sectors lie in the opened data file.
struct TrackExtent {
  uint64_t firstByte = 0;  // of the sector holding logical block 0
  uint64_t sectors = 0;    // whole sectors of the track in the file
  uint64_t tailBytes = 0;  // bytes of a last, partial 2048-byte block (plain blocks only)
  uint16_t sectorSize = 2048;
  uint16_t userDataOffset = 0;
};

// Why the opened image's data track, copied alone, would not be an image of its own (its
// blocks count from elsewhere, or its sectors are of a kind not copied); "" when it would be.
// extent is filled when it would.
std::string TrackCopyObstacle(const TCindervale& project, TrackExtent* extent = nullptr);

// Writes the opened image's data track to targetName as SaveImage names its files: ".iso"
// gives the user data, 2048 bytes a sector; any other name a .bin of raw 2352-byte sectors
// (those of IN as they are, or Mode 1 sectors made from its blocks) and its .cue. The same
// guards as SaveImage's hold. True when written; false after saying why.
bool CopyDataTrack(TCindervale& project, const std::string& targetName);

}  // namespace voluminar
