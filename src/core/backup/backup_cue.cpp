#include "core/backup/backup_cue.h"

#include <cstdio>

namespace voluminar {

std::string BackupCueText(const std::string& binName, const std::vector<BackupTrack>& tracks) {
  std::string text = "FILE \"" + binName + "\" BINARY\r\nREM SESSION 01\r\n";
  for (const BackupTrack& track : tracks) {
    const char* mode = track.dataMode == 2 && !track.audio ? " MODE2/2352" : track.audio ? " AUDIO" : " MODE1/2352";
    char line[64];
    std::snprintf(line, sizeof line, "   TRACK %.2d%s\r\n", track.number, mode);
    text += line;
    // The .bin holds the disc from LBA 0, so a track's time is its LBA.
    const uint32_t lba = track.tocStart;
    std::snprintf(line, sizeof line, "      INDEX 01 %.2u:%.2u:%.2u\r\n", lba / 4500, lba / 75 % 60, lba % 75);
    text += line;
  }
  return text;
}

}  // namespace voluminar
