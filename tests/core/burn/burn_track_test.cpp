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
TEST(BurnTrackTest, WriteLayoutByModeAndForm) {
  struct Case {
    BurnMode mode;
    uint8_t form;
    const char* keyword;
    LayoutView layout;
  };
  using enum BurnMode;
  const std::vector<Case> cases = {
      {Audio, 0, "AUDIO", {0, 0, 0x00, 150, 2352, 2352, 0}},
      {Mode1_2048, 0, "MODE1/2048", {8, 4, 0x00, 0, 2048, 2048, 0}},
      {Mode1_2352, 0, "MODE1/2352", {8, 4, 0x00, 0, 2352, 2048, 16}},
      {Mode2_2336, 0, "MODE2/2336", {9, 4, 0x20, 0, 2336, 2336, 0}},
      {Mode2_2352, 1, "MODE2/2352", {10, 4, 0x20, 0, 2352, 2048, 24}},
      {Mode2_2352, 2, "MODE2/2352", {12, 4, 0x20, 0, 2352, 2324, 24}},
      {Mode2_2352, kFormBeyondFile, "MODE2/2352", {12, 4, 0x20, 0, 2352, 2324, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " form " + std::to_string(c.form));
    TMyTrack track;
    track.Mode = c.mode;
    track.Form = c.form;
    EXPECT_EQ(View(WriteLayout(track)), c.layout);
    EXPECT_EQ(BytesPerSector(c.mode), std::get<4>(c.layout));
    EXPECT_EQ(ModeKeyword(c.mode), c.keyword);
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
