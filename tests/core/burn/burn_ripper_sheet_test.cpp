// Cue sheets as rippers write them, burned onto the emulated recorder with the verify: each
// track is recorded from where its INDEX 01 lies in its data file, a gap in the file is not
// burned as the end of the track before it: a silent one is the pause sent to the drive, one that
// holds sound is burned as the first sectors of its own track.

#include <gtest/gtest.h>

#include "burn_fixture.h"

namespace voluminar::test {
namespace {

using ::testing::PrintToString;

constexpr std::size_t kRaw = kRawSectorSize;

// What one track of the disc must hold: `sectors` sectors of `file` from byte `offset`, in the
// file's sector format.
struct ExpectedTrack {
  SectorMode mode;
  std::string file;
  uint64_t offset;
  uint32_t sectors;
  uint32_t fileSector;  // bytes a sector takes in the file: 2048 or 2352
  uint16_t pause;       // sent in the write parameters
};

struct RipperCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::vector<std::string> sheet;
  std::vector<ExpectedTrack> tracks;
};

// Where in a recorded 2352-byte sector the bytes taken from the file land, and how many.
std::pair<std::size_t, std::size_t> RecordedPart(const ExpectedTrack& track) {
  switch (track.mode) {
    case SectorMode::Audio: return {0, kRaw};
    case SectorMode::Mode1: return {16, 2048};
    case SectorMode::Mode2: return {16, kRaw - 16};
  }
  return {0, 0};
}

class BurnRipperSheetTest : public BurnFixture {};

TEST_F(BurnRipperSheetTest, SheetsBurnAndReadBackTrackForTrack) {
  const std::string data = Mode1Sectors(Pattern(30 * 2048, 1));
  const std::string song1 = Pattern(20 * kRaw, 2), song2 = Pattern(25 * kRaw, 3), song3 = Pattern(12 * kRaw, 4);
  const std::string gap2 = Pattern(15 * kRaw, 5), gap3 = Pattern(7 * kRaw, 6);
  const std::string silence2(15 * kRaw, '\0'), silence3(7 * kRaw, '\0');
  const std::string cooked = Pattern(30 * 2048, 7);
  const std::string xa = MixedFormSectors(24, 8);
  const std::string file = "FILE \"disc.bin\" BINARY";
  using enum SectorMode;
  const std::vector<RipperCase> cases = {
      {"text lines everywhere",
       {{"disc.bin", data + song1}},
       {"REM GENRE Rock", "REM DATE 1999", "CATALOG 0000000000000", "PERFORMER \"Someone\"", "TITLE \"A Disc\"", file,
        "  TRACK 01 MODE1/2352", "    TITLE \"Data\"", "    FLAGS DCP", "    INDEX 01 00:00:00", "  TRACK 02 AUDIO",
        "    TITLE \"Song\"", "    PERFORMER \"Someone\"", "    SONGWRITER \"Someone Else\"", "    FLAGS DCP PRE",
        "    ISRC USRC17607839", "    REM COMMENT \"made by hand\"", "    INDEX 01 00:00:30"},
       {{Mode1, "disc.bin", 0, 30, 2352, 0}, {Audio, "disc.bin", 30 * kRaw, 20, 2352, 150}}},
      {"silent INDEX 00 gaps in one file",
       {{"disc.bin", song1 + silence2 + song2 + silence3 + song3}},
       {file, "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 00 00:00:20", "INDEX 01 00:00:35",
        "TRACK 03 AUDIO", "INDEX 00 00:00:60", "INDEX 01 00:00:67"},
       {{Audio, "disc.bin", 0, 20, 2352, 150},
        {Audio, "disc.bin", 35 * kRaw, 25, 2352, 15},
        {Audio, "disc.bin", 67 * kRaw, 12, 2352, 7}}},
      {"PREGAP the file does not hold",
       {{"disc.bin", data + song1}},
       {file, "TRACK 01 MODE1/2352", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "PREGAP 00:01:00", "INDEX 01 00:00:30"},
       {{Mode1, "disc.bin", 0, 30, 2352, 0}, {Audio, "disc.bin", 30 * kRaw, 20, 2352, 75}}},
      {"a data file a track, gaps of sound at the start of each",
       {{"01.bin", data}, {"02.bin", gap2 + song2}, {"03.bin", gap3 + song3}},
       {"FILE \"01.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00", "FILE \"02.bin\" BINARY",
        "TRACK 02 AUDIO", "INDEX 00 00:00:00", "INDEX 01 00:00:15", "FILE \"03.bin\" BINARY", "TRACK 03 AUDIO",
        "INDEX 00 00:00:00", "INDEX 01 00:00:07"},
       {{Mode1, "01.bin", 0, 30, 2352, 0}, {Audio, "02.bin", 0, 40, 2352, 150},
        {Audio, "03.bin", 0, 19, 2352, 150}}},
      {"INDEX 02 and POSTGAP keep the track whole",
       {{"disc.bin", song1 + song2}},
       {file, "TRACK 01 AUDIO", "INDEX 01 00:00:00", "INDEX 02 00:00:10", "POSTGAP 00:00:30", "TRACK 02 AUDIO",
        "INDEX 01 00:00:20"},
       {{Audio, "disc.bin", 0, 20, 2352, 150}, {Audio, "disc.bin", 20 * kRaw, 25, 2352, 150}}},
      {"cooked data then audio in one file",
       {{"disc.bin", cooked + song3}},
       {file, "TRACK 01 MODE1/2048", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 00:00:30"},
       {{Mode1, "disc.bin", 0, 30, 2048, 0}, {Audio, "disc.bin", 30 * 2048, 12, 2352, 150}}},
      {"mixed-form Mode 2 then audio with its gap",
       {{"disc.bin", xa + gap3 + song1}},
       {file, "TRACK 01 MODE2/2352", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 00 00:00:24", "INDEX 01 00:00:31"},
       {{Mode2, "disc.bin", 0, 24, 2352, 0}, {Audio, "disc.bin", 24 * kRaw, 27, 2352, 150}}},
  };
  for (const RipperCase& c : cases) {
    SCOPED_TRACE(c.name);
    InsertBlank(MediumType::CdR);
    log_.lines.clear();
    for (const auto& [name, bytes] : c.files) Image(name, bytes);
    BurnOptions options;
    options.verify = true;
    ASSERT_TRUE(Burn(Sheet("disc.cue", c.sheet), options)) << PrintToString(interaction_.Texts());
    EXPECT_TRUE(interaction_.boxes.empty()) << PrintToString(interaction_.Texts());
    EXPECT_EQ(log_.lines.back(), (LogLine{LogKind::Information, "Verify passed"}));

    const Medium disc = Disc();
    const std::vector<SentCommand> selects = Sent(0x55);
    ASSERT_EQ(disc.tracks.size(), c.tracks.size());
    ASSERT_EQ(selects.size(), c.tracks.size());
    const std::string recorded = Recorded();
    for (std::size_t t = 0; t < c.tracks.size(); ++t) {
      SCOPED_TRACE("track " + std::to_string(t + 1));
      const ExpectedTrack& want = c.tracks[t];
      EXPECT_EQ(disc.tracks[t].mode, want.mode);
      ASSERT_EQ(disc.tracks[t].length, want.sectors);
      EXPECT_EQ(ReadBigEndian16(selects[t].dataOut.data() + 8 + 14), want.pause);
      const std::string source = ReadFileBytes(tree_.Path() / want.file);
      const auto [at, size] = RecordedPart(want);
      const std::size_t fromFile = want.fileSector == 2048 ? 0 : at;
      for (uint32_t i = 0; i < want.sectors; ++i)
        ASSERT_EQ(recorded.compare((std::size_t{disc.tracks[t].start} + i) * kRaw + at, size, source,
                                   want.offset + std::size_t{i} * want.fileSector + fromFile, size),
                  0)
            << "sector " << i;
    }
  }
}

}  // namespace
}  // namespace voluminar::test
