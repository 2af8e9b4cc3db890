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

// A text from the disc on one line of the sheet.
std::string TextLine(const char* indent, const char* command, const std::string& value) {
  if (value.empty()) return {};
  std::string clean;
  for (const char c : value)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
  return std::string(indent) + command + " \"" + clean + "\"\r\n";
}

std::string TextLines(const char* indent, const CdTextEntry& entry) {
  return TextLine(indent, "TITLE", entry.title) + TextLine(indent, "PERFORMER", entry.performer);
}

}  // namespace

std::string BackupCueText(const std::string& binName, const std::vector<BackupTrack>& tracks,
                          const CdTextContent& cdText) {
  std::string text = TextLines("", cdText.album) + "FILE \"" + binName + "\" BINARY\r\nREM SESSION 01\r\n";
  for (const BackupTrack& track : tracks) {
    const char* mode = track.dataMode == 2 && !track.audio ? " MODE2/2352" : track.audio ? " AUDIO" : " MODE1/2352";
    char line[64];
    std::snprintf(line, sizeof line, "   TRACK %.2d%s\r\n", track.number, mode);
    text += line;
    const std::size_t at = static_cast<std::size_t>(track.number - cdText.firstTrack);
    if (track.number >= cdText.firstTrack && at < cdText.tracks.size()) text += TextLines("      ", cdText.tracks[at]);
    if (track.pregap != 0) text += IndexLine(0, track.tocStart - track.pregap);
    text += IndexLine(1, track.tocStart);
  }
  return text;
}

}  // namespace voluminar
