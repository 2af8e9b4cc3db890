#include "core/burn/burn_track.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace voluminar::burn {
namespace {

// Block type, track mode, session format, audio pause, bytes read, written, user data offset.
using LayoutView = std::tuple<int, int, int, int, uint32_t, uint32_t, uint32_t>;

LayoutView View(const TrackWriteLayout& l) {
  return {l.dataBlockType, l.trackMode, l.sessionFormat, l.audioPause, l.bytesRead, l.bytesWritten, l.userDataOffset};
}

// What the drive is told for each kind of track: a wrong block type or offset writes a disc
// that reads back as garbage, so the whole table is checked.
TEST(BurnTrackTest, WriteLayoutByModeAndDisc) {
  struct Case {
    BurnMode mode;
    bool onDvd;
    const char* keyword;
    LayoutView layout;
  };
  using enum BurnMode;
  const std::vector<Case> cases = {
      {Audio, false, "AUDIO", {0, 0, 0x00, 150, 2352, 2352, 0}},
      {Mode1_2048, false, "MODE1/2048", {8, 4, 0x00, 0, 2048, 2048, 0}},
      {Mode1_2352, false, "MODE1/2352", {8, 4, 0x00, 0, 2352, 2048, 16}},
      {Mode1_2352, true, "MODE1/2352", {8, 4, 0x00, 0, 2352, 2048, 16}},
      {Mode2_2336, false, "MODE2/2336", {9, 4, 0x20, 0, 2336, 2336, 0}},
      // Whatever the forms of its sectors: each keeps its own sub-header and error codes.
      {Mode2_2352, false, "MODE2/2352", {9, 4, 0x20, 0, 2352, 2336, 16}},
      {Mode2_2352, true, "MODE2/2352", {8, 4, 0x00, 0, 2352, 2048, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + (c.onDvd ? " on a DVD" : " on a CD"));
    TMyTrack track;
    track.Mode = c.mode;
    EXPECT_EQ(View(WriteLayout(track, c.onDvd)), c.layout);
    EXPECT_EQ(BytesPerSector(c.mode), std::get<4>(c.layout));
    EXPECT_EQ(ModeKeyword(c.mode), c.keyword);
  }
}

// The pause in front of an audio track is the image's; data tracks have none to give.
TEST(BurnTrackTest, AudioPauseIsTheTracksOwn) {
  for (const uint16_t pause : {uint16_t{0}, uint16_t{37}, uint16_t{150}, uint16_t{600}}) {
    TMyTrack track;
    track.Mode = BurnMode::Audio;
    track.AudioPause = pause;
    EXPECT_EQ(WriteLayout(track).audioPause, pause);
    track.Mode = BurnMode::Mode1_2352;
    EXPECT_EQ(WriteLayout(track).audioPause, 0);
  }
}

TEST(BurnTrackTest, ModeOutsideTheListIsRefused) {
  TMyTrack track;
  track.Mode = static_cast<BurnMode>(7);
  EXPECT_THROW(WriteLayout(track), std::invalid_argument);
  EXPECT_THROW(BytesPerSector(track.Mode), std::invalid_argument);
  EXPECT_EQ(ModeKeyword(track.Mode), "");
}

}  // namespace
}  // namespace voluminar::burn
