#include "core/burn/burn_track.h"

#include <stdexcept>
#include <string>

namespace voluminar::burn {

namespace {

// Raw data sectors are not written raw: the drive builds sync, header and error codes itself
// from the user data, so only those bytes leave the image.
constexpr TrackWriteLayout kAudio{0, 0, 0x00, 150, 2352, 2352, 0};
constexpr TrackWriteLayout kMode1Cooked{8, 4, 0x00, 0, 2048, 2048, 0};
constexpr TrackWriteLayout kMode1Raw{8, 4, 0x00, 0, 2352, 2048, 16};
constexpr TrackWriteLayout kMode2Formless{9, 4, 0x20, 0, 2336, 2336, 0};
constexpr TrackWriteLayout kMode2Form1Raw{10, 4, 0x20, 0, 2352, 2048, 24};
constexpr TrackWriteLayout kMode2Form2Raw{12, 4, 0x20, 0, 2352, 2324, 24};

[[noreturn]] void UnknownMode(BurnMode mode) {
  throw std::invalid_argument("track mode " + std::to_string(static_cast<int>(mode)) + " is not one a disc is written in");
}

}  // namespace

TrackWriteLayout WriteLayout(const TMyTrack& track) {
  switch (track.Mode) {
    case BurnMode::Audio: return kAudio;
    case BurnMode::Mode1_2048: return kMode1Cooked;
    case BurnMode::Mode1_2352: return kMode1Raw;
    case BurnMode::Mode2_2336: return kMode2Formless;
    // A sub-header past the end of the file tells nothing; Form 2 takes the most bytes.
    case BurnMode::Mode2_2352: return track.Form == 1 ? kMode2Form1Raw : kMode2Form2Raw;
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
