#pragma once
// Recognising an MPEG audio file by two frame headers in a row.

#include <cstdint>
#include <optional>
#include <string>

#include "core/platform/interaction.h"

namespace voluminar {

struct TMp3Info {
  uint16_t Duration = 0;  // whole seconds
  uint32_t FileSize = 0;
  uint8_t Version = 0;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5, 0 none
  uint8_t Layer = 0;    // 1 to 3, 0 none
  uint32_t SampleRate = 0;
  uint32_t Bitrate = 0;  // kbit/s
  uint8_t NoCrc = 0;
  uint8_t Padding = 0;
  uint16_t FrameLength = 0;
};

enum Mp3ScanResult : int {
  kMp3Unreadable = -1,
  kMp3Unknown = 0,
  kMp3M3uPlaylist = 1,
  kMp3DataFile = 2,
  kMp3Frames = 3,
  kMp3PlsPlaylist = 4,
};

// interaction, when given, gets ProcessEvents while a long stretch before the first frame
// is searched.
int ScanMp3(const std::string& fileName, TMp3Info& info, Interaction* interaction = nullptr);
// Where the MPEG audio of a file starts, as ScanMp3 finds it.
struct Mp3Start {
  uint64_t afterTags = 0;                // the first byte past any ID3v2 tags at the start
  std::optional<uint64_t> firstFrame;    // the first of two frame headers in a row
};

// For the regular file open as fd; throws std::system_error naming fileName when it cannot be
// read.
Mp3Start FindMp3Start(int fd, const std::string& fileName);

bool DecodeFrameHeader(uint32_t header, TMp3Info& info);
bool IsValidFrame(const TMp3Info& info);
int FrameLength(int layer, int sampleRate, int bitrate, int padding);

}  // namespace voluminar
