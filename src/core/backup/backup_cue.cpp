#include "core/backup/backup_cue.h"

#include <cstdio>

namespace voluminar {

namespace {

// The .bin holds the disc from LBA 0, so a block's time in it is its LBA.
std::string IndexLine(int index, uint32_t lba) {
  char line[64];
  std::snprintf(line, sizeof line, "      INDEX %.2d %.2u:%.2u:%.2u\r\n", index, lba / 4500, lba / 75 % 60, lba % 75);
  return line;
}

}  // namespace

std::string BackupCueText(const std::string& binName, const std::vector<BackupTrack>& tracks) {
  std::string text = "FILE \"" + binName + "\" BINARY\r\nREM SESSION 01\r\n";
  for (const BackupTrack& track : tracks) {
    const char* mode = track.dataMode == 2 && !track.audio ? " MODE2/2352" : track.audio ? " AUDIO" : " MODE1/2352";
    char line[64];
    std::snprintf(line, sizeof line, "   TRACK %.2d%s\r\n", track.number, mode);
    text += line;
    if (track.pregap != 0) text += IndexLine(0, track.tocStart - track.pregap);
    text += IndexLine(1, track.tocStart);
  }
  return text;
}

}  // namespace voluminar
