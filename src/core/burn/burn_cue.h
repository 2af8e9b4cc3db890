#pragma once
// The burner's own reader of cue sheets: one BINARY data file, tracks whose lengths come from
// byte positions with each track's own sector size, so tracks of different modes can share a
// data file; the last track takes the rest of the file.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/burn/burn_track.h"

namespace voluminar {
class Interaction;
}

namespace voluminar::burn {

enum class BurnCueLineKind { Invalid = -1, File = 0, Rem = 1, Track = 2, Index = 3 };

// FILE: {name, type}; REM: {"SESSION", n}; TRACK: {number, mode keyword}; INDEX: {number,
// minutes, seconds, frames}. Unused texts stay empty.
using BurnCueTexts = std::array<std::string, 4>;

// The kind of one trimmed line and its texts. A FILE line whose data file (a relative name is
// taken from cueFolder) does not exist shows "File '<name>' does not exist." and is Invalid.
BurnCueLineKind ParseBurnCueLine(const std::string& line, const std::string& cueFolder, BurnCueTexts& texts,
                                 Interaction& interaction);

// Reads the sheet into tracks, the data file's path and the total sectors. False after the
// message saying why ("Operation aborted" for a malformed sheet), or silently when the first
// line is not a FILE line. A track starting behind the end of the data file is dropped, with
// those after it, after the warning "Index 'mm:ss:ff' exceeded the end of the file.".
bool LoadBurnCue(const std::string& cueFile, std::vector<TMyTrack>& tracks, std::string& dataFile,
                 uint32_t& totalSectors, Interaction& interaction);

// Sets a MODE2/2352 track's Form from the sub-mode byte of its first sector (bit 0x20: Form 2),
// or kFormBeyondFile when the track starts at or behind fileSize. data: an open descriptor of
// the data file.
void DetectMode2Form(int data, TMyTrack& track, uint64_t fileSize);

}  // namespace voluminar::burn
