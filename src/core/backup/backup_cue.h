#pragma once
// The cue sheet of a raw backup: one BINARY file, one session, each track at its TOC start,
// behind its pregap (INDEX 00) where it has one.

#include <string>
#include <vector>

#include "core/backup/backup_tracks.h"
#include "core/drive/cd_text.h"

namespace voluminar {

// Lines end with CR LF; binName is the .bin file's name without its folder. The disc's CD-TEXT
// becomes TITLE and PERFORMER lines (the disc's before FILE, a track's after its TRACK line),
// control characters left out.
std::string BackupCueText(const std::string& binName, const std::vector<BackupTrack>& tracks,
                          const CdTextContent& text = {});

}  // namespace voluminar
