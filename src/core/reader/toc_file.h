#pragma once
// Reading a cdrdao track list (.toc) into the project's track list, as a cue sheet is read:
// each track one run of sectors of one data file, with its gap (START) in that file or as
// zeros in front of it (PREGAP, or SILENCE/ZERO before START). A form the track list cannot
// hold (zeros inside a track's data, data pieces from several places, sub-channel data,
// MODE2_FORM1/FORM2 tracks, FIFO) is refused naming toc2cue, which turns such a file into a
// cue sheet where it can.

#include <memory>
#include <string>
#include <vector>

#include "core/model/dir_rec.h"

namespace voluminar {

// Appends one track for each TRACK statement to tracks and returns the data file of the first.
// Throws CueSheetError (cue_sheet.h) with the line and why, or std::exception when the file
// cannot be read at all.
std::string ReadTocFile(const std::string& tocFile, std::vector<std::unique_ptr<TMyTrack>>& tracks);

// Whether a file name ends in .toc, in any letter case.
bool IsTocFileName(const std::string& fileName);

}  // namespace voluminar
