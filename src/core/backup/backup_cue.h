#pragma once
// The cue sheet of a raw backup: one BINARY file, one session, each track at its TOC start,
// behind its pregap (INDEX 00) where it has one.

#include <string>
#include <vector>

#include "core/backup/backup_tracks.h"

namespace voluminar {

// Lines end with CR LF; binName is the .bin file's name without its folder.
std::string BackupCueText(const std::string& binName, const std::vector<BackupTrack>& tracks);

}  // namespace voluminar
