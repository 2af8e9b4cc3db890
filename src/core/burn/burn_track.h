#pragma once
// A track of an image being burned, as the burner sees it: where its sectors lie in the image
// file and how the drive is told to write them. Not the project's track record: only the
// burner uses this one.

#include <cstdint>
#include <string>
#include <string_view>

namespace voluminar::burn {

enum class BurnMode : uint8_t { Audio = 0, Mode1_2048 = 1, Mode1_2352 = 2, Mode2_2336 = 3, Mode2_2352 = 4 };

// The pause a drive puts in front of an audio track when the image does not say how long it is.
constexpr uint16_t kDefaultAudioPause = 150;

struct TMyTrack {
  uint8_t Session = 1;
  BurnMode Mode = BurnMode::Mode1_2048;
  // INDEX 01 in the data file, two BCD digits each.
  uint8_t StartMinute = 0;
  uint8_t StartSecond = 0;
  uint8_t StartFrame = 0;
  uint32_t Length = 0;  // sectors
  std::string DataFile;     // the file that holds its sectors
  uint64_t FileOffset = 0;  // byte of its first sector (INDEX 01) there
  // Sectors of silence in front of an audio track (its INDEX 00 or PREGAP), which the drive
  // writes itself.
  uint16_t AudioPause = kDefaultAudioPause;
};

// How one track's sectors go from the image file to the drive.
struct TrackWriteLayout {
  uint8_t dataBlockType = 8;
  uint8_t trackMode = 4;
  uint8_t sessionFormat = 0;
  uint16_t audioPause = 0;
  uint32_t bytesRead = 2048;     // per sector, in the image file
  uint32_t bytesWritten = 2048;  // per sector, to the drive
  uint32_t userDataOffset = 0;   // where in the image's sector the written bytes start
};

// onDvd: the disc takes 2048-byte blocks only.
TrackWriteLayout WriteLayout(const TMyTrack& track, bool onDvd = false);

// Bytes one sector of the mode takes in the image file.
uint32_t BytesPerSector(BurnMode mode);

// "AUDIO", "MODE1/2048", ... as a cue sheet names the mode.
std::string_view ModeKeyword(BurnMode mode);

}  // namespace voluminar::burn
