#include "core/burn/burn_track.h"

#include <stdexcept>
#include <string>

namespace voluminar::burn {

namespace {

// Raw Mode 1 sectors are not written raw: the drive builds sync, header and error codes
// itself from the user data, so only those bytes leave the image.
constexpr TrackWriteLayout kAudio{0, 0, 0x00, kDefaultAudioPause, 2352, 2352, 0};
constexpr TrackWriteLayout kMode1Cooked{8, 4, 0x00, 0, 2048, 2048, 0};
constexpr TrackWriteLayout kMode1Raw{8, 4, 0x00, 0, 2352, 2048, 16};
constexpr TrackWriteLayout kMode2Formless{9, 4, 0x20, 0, 2336, 2336, 0};
// Raw Mode 2 sectors go as formless Mode 2: everything behind the header, as the image holds
// it. Each sector keeps its own sub-header, so a track mixing Form 1 and Form 2 sectors (and
// the end-of-record marks of its files) reads back as it was.
constexpr TrackWriteLayout kMode2Raw{9, 4, 0x20, 0, 2352, 2336, 16};
// A DVD holds 2048-byte blocks: of a Mode 2 sector the Form 1 user data behind the sub-header.
constexpr TrackWriteLayout kMode2RawOnDvd{8, 4, 0x00, 0, 2352, 2048, 24};

[[noreturn]] void UnknownMode(BurnMode mode) {
  throw std::invalid_argument("track mode " + std::to_string(static_cast<int>(mode)) + " is not one a disc is written in");
}

}  // namespace

TrackWriteLayout WriteLayout(const TMyTrack& track, bool onDvd) {
  switch (track.Mode) {
    case BurnMode::Audio: {
      TrackWriteLayout layout = kAudio;
      layout.audioPause = track.AudioPause;
      return layout;
    }
    case BurnMode::Mode1_2048: return kMode1Cooked;
    case BurnMode::Mode1_2352: return kMode1Raw;
    case BurnMode::Mode2_2336: return kMode2Formless;
    case BurnMode::Mode2_2352: return onDvd ? kMode2RawOnDvd : kMode2Raw;
  }
  UnknownMode(track.Mode);
}

uint32_t BytesPerSector(BurnMode mode) {
  switch (mode) {
    case BurnMode::Mode1_2048: return 2048;
    case BurnMode::Mode2_2336: return 2336;
    case BurnMode::Audio:
    case BurnMode::Mode1_2352:
    case BurnMode::Mode2_2352: return 2352;
  }
  UnknownMode(mode);
}

std::string_view ModeKeyword(BurnMode mode) {
  switch (mode) {
    case BurnMode::Audio: return "AUDIO";
    case BurnMode::Mode1_2048: return "MODE1/2048";
    case BurnMode::Mode1_2352: return "MODE1/2352";
    case BurnMode::Mode2_2336: return "MODE2/2336";
    case BurnMode::Mode2_2352: return "MODE2/2352";
  }
  return {};
}

}  // namespace voluminar::burn
