#pragma once
// Cue sheets for a burn, read with the image reader's parser (core/reader/cue_sheet.h), so a
// sheet that opens is a sheet that burns: text lines are passed over, INDEX 00 and PREGAP give
// the pause in front of an audio track, and tracks may lie in several data files.

#include <cstdint>
#include <string>
#include <vector>

#include "core/burn/burn_track.h"

namespace voluminar {
class Interaction;
}

namespace voluminar::burn {

// Reads the sheet into tracks (each with the file and byte its sectors start at) and their
// total sectors. False after the error box saying why: the reader's message, then the sheet's
// name with the line and what is wrong with it.
bool LoadBurnCue(const std::string& cueFile, std::vector<TMyTrack>& tracks, uint32_t& totalSectors,
                 Interaction& interaction);

}  // namespace voluminar::burn
