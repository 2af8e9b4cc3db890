#pragma once
// Where the block numbers of a data track count from. A track in a file that holds the disc
// from its start counts from the file's start (the blocks of a later session are disc
// addresses); a track written on its own into a file of several tracks counts from its start.

#include <cstdint>

namespace voluminar {

class OpenedImage;
struct SectorGeometry;

// The file sector that holds logical block 0 of the track starting at file sector trackStart,
// in the file's sector geometry: 0 or trackStart, whichever the track's root directory confirms
// by naming its own block (a root in front of the track's descriptors is asked at trackStart
// first); 0 when neither does.
int32_t TrackBlockOrigin(const OpenedImage& file, const SectorGeometry& geometry, int32_t trackStart);

}  // namespace voluminar
