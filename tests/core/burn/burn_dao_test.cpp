// Disc-At-Once burns on the emulated recorder: audio sheets with and without gaps, burned,
// backed up and compared sample for sample, their titles coming back as CD-TEXT.

#include <gtest/gtest.h>

#include "burn_fixture.h"
#include "core/burn/burn_dao.h"
#include "core/drive/cd_text.h"
#include "core/reader/cue_sheet.h"

namespace voluminar::test {
namespace {

using ::testing::PrintToString;

constexpr std::size_t kRaw = 2352;

// Sound no two samples of which are alike, so a block lost, doubled or moved shows.
std::string Tone(uint32_t sectors, uint32_t seed) { return Pattern(sectors * kRaw, seed + 1); }

class DaoBurnTest : public BurnFixture {
 protected:
  // Burns the sheet Disc-At-Once onto a blank CD-R and backs the disc up as back.cue.
  void BurnAndBackUp(const fs::path& sheet) {
    InsertBlank(MediumType::CdR);
    BurnOptions options;
    options.discAtOnce = true;
    options.verify = true;
    ASSERT_TRUE(Burn(sheet, options)) << PrintToString(interaction_.Texts()) << PrintToString(log_.lines);
    lib_->LoadEject(true);
    ASSERT_TRUE(lib_->BackupDisc((tree_.Path() / "back.cue").string(), false)) << PrintToString(interaction_.Texts());
  }

  // The backed-up sheet as the reader reads it.
  std::vector<std::unique_ptr<TMyTrack>> BackedUp(CueAlbumTexts& album) {
    std::vector<std::unique_ptr<TMyTrack>> tracks;
    ReadCueSheet((tree_.Path() / "back.cue").string(), tracks, &album);
    return tracks;
  }
};

TEST_F(DaoBurnTest, GaplessTracksComeBackWithoutInsertedSilenceAndWithTheirTitles) {
  const std::string sound = Tone(300, 1) + Tone(225, 2) + Tone(151, 3);
  Image("album.bin", sound);
  const fs::path sheet = Sheet("album.cue", {"PERFORMER \"The Band\"", "TITLE \"Live At Home\"", "FILE \"album.bin\" BINARY",
                                             "  TRACK 01 AUDIO", "    TITLE \"Opening\"", "    INDEX 01 00:00:00",
                                             "  TRACK 02 AUDIO", "    TITLE \"A title longer than one pack\"",
                                             "    PERFORMER \"Guest\"", "    INDEX 01 00:04:00", "  TRACK 03 AUDIO",
                                             "    INDEX 01 00:07:00"});
  BurnAndBackUp(sheet);

  // One session in one pass: no track was closed on its own, and the drive saw the cue sheet.
  EXPECT_TRUE(Sent(0x5B).empty());
  ASSERT_EQ(Sent(0x5D).size(), 1u);
  const Medium disc = Disc();
  ASSERT_EQ(disc.tracks.size(), 3u);
  EXPECT_EQ(disc.tracks[1].start, 300u);
  EXPECT_EQ(disc.tracks[1].pregap, 0u);
  EXPECT_EQ(disc.tracks[2].start, 525u);
  EXPECT_EQ(disc.status, DiscStatus::Complete);

  // The .bin of the backup holds the disc from LBA 0: the same samples, edges and all.
  EXPECT_TRUE(ReadFileBytes(tree_.Path() / "back.bin") == sound);
  CueAlbumTexts album;
  const auto tracks = BackedUp(album);
  EXPECT_EQ(album.title, "Live At Home");
  EXPECT_EQ(album.performer, "The Band");
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0]->Title, "Opening");
  EXPECT_EQ(tracks[1]->Title, "A title longer than one pack");
  EXPECT_EQ(tracks[1]->Performer, "Guest");
  EXPECT_EQ(tracks[2]->Title, "");
  for (const auto& track : tracks) EXPECT_EQ(track->Pregap, 0);
}

// Gaps as the sheet has them: INDEX 00 sound from the file, PREGAP silence, none at all.
TEST_F(DaoBurnTest, GapsAreWrittenAsTheImageHoldsThem) {
  const std::string one = Tone(200, 1), gap2 = Tone(150, 9), two = Tone(160, 2), three = Tone(90, 3);
  Image("a.bin", one + gap2 + two);
  Image("b.bin", three);
  const fs::path sheet = Sheet("gaps.cue", {"FILE \"a.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO",
                                            "INDEX 00 00:02:50", "INDEX 01 00:04:50", "FILE \"b.bin\" BINARY",
                                            "TRACK 03 AUDIO", "PREGAP 00:01:00", "INDEX 01 00:00:00"});
  BurnAndBackUp(sheet);
  const Medium disc = Disc();
  ASSERT_EQ(disc.tracks.size(), 3u);
  EXPECT_EQ(disc.tracks[1].pregap, 150u);
  EXPECT_EQ(disc.tracks[1].start, 350u);
  EXPECT_EQ(disc.tracks[2].pregap, 75u);
  EXPECT_EQ(disc.tracks[2].start, 350u + 160 + 75);
  EXPECT_TRUE(ReadFileBytes(tree_.Path() / "back.bin") == one + gap2 + two + std::string(75 * kRaw, '\0') + three);
  CueAlbumTexts album;
  const auto tracks = BackedUp(album);
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[1]->Pregap, 150);
  EXPECT_EQ(tracks[2]->Pregap, 75);
  // No text on the sheet: no CD-TEXT in the lead-in.
  EXPECT_TRUE(disc.cdText.empty());
}

TEST_F(DaoBurnTest, CdTextOnTheDiscIsThePacksOfTheSheetsTexts) {
  Image("t.bin", Tone(200, 1) + Tone(200, 2));
  const fs::path sheet = Sheet("t.cue", {"TITLE \"Album\"", "FILE \"t.bin\" BINARY", "TRACK 01 AUDIO", "TITLE \"One\"",
                                         "INDEX 01 00:00:00", "TRACK 02 AUDIO", "TITLE \"Twelve bytes\"", "INDEX 01 00:02:50"});
  BurnAndBackUp(sheet);
  const std::vector<CdTextPack> expected = MakeCdTextPacks({{"Album", ""}, {{"One", ""}, {"Twelve bytes", ""}}});
  EXPECT_EQ(Disc().cdText, (std::vector<std::array<uint8_t, 18>>(expected.begin(), expected.end())));
}

TEST_F(DaoBurnTest, MixedDiscKeepsItsDataTrack) {
  const std::string data = Mode1Sectors(Pattern(100 * 2048, 5));
  const std::string sound = Tone(150, 9) + Tone(120, 4);
  Image("mixed.bin", data + sound);
  const fs::path sheet = Sheet("mixed.cue", {"FILE \"mixed.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00",
                                             "TRACK 02 AUDIO", "INDEX 00 00:01:25", "INDEX 01 00:03:25"});
  BurnAndBackUp(sheet);
  EXPECT_TRUE(ReadFileBytes(tree_.Path() / "back.bin") == data + sound);
}

TEST_F(DaoBurnTest, RefusalsNameTheDriveOrTheImage) {
  Image("r.bin", Tone(100, 1));
  const fs::path sheet = Sheet("r.cue", {"FILE \"r.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"});
  Medium noSao = MakeBlankMedium(MediumType::CdR, 0);
  noSao.sessionAtOnce = false;
  BurnOptions options;
  options.discAtOnce = true;
  const struct {
    const char* name;
    Medium medium;
    fs::path image;
    std::string expected;
  } cases[] = {
      {"a recorder without Disc-At-Once", noSao, sheet, "The drive " + medium_ + " does not write Disc-At-Once"},
      {"an image that is no sheet", MakeBlankMedium(MediumType::CdR, 0), Image("r.iso", std::string(2048, 'x')),
       "Can not burn '" + (tree_.Path() / "r.iso").string() + "' Disc-At-Once"},
      {"a DVD", MakeBlankMedium(MediumType::DvdPlusR, 0), sheet, "Can not write 'AUDIO'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Insert(c.medium);
    interaction_.boxes.clear();
    EXPECT_FALSE(Burn(c.image, options));
    ASSERT_FALSE(interaction_.Texts().empty());
    EXPECT_EQ(interaction_.Texts().back().rfind(c.expected, 0), 0u) << interaction_.Texts().back();
    EXPECT_TRUE(Disc().tracks.empty());
  }
}

}  // namespace
}  // namespace voluminar::test
