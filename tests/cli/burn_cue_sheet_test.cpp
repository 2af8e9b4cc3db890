// Sheets our own commands write are sheets the burner reads: `audio` and `convert` make them,
// LoadBurnCue reads them back into the tracks they hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio_cli_fixture.h"
#include "run_cli.h"
#include "core/burn/burn_cue.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

class BurnCueFromCli : public ::testing::Test {
 protected:
  TempTree tree;
  ScriptedInteraction interaction;
  std::vector<burn::TMyTrack> tracks;
  uint32_t total = 0;

  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }
};

TEST_F(BurnCueFromCli, AudioCommandsSheetGivesItsTracks) {
  // 1.5 s is 112.5 sectors: the first track ends in a sector filled up with silence.
  MakeWave(At("first.wav"), 1.5);
  MakeWave(At("second.wav"), 2);
  const auto made = RunCli({"audio", "-o", At("My Songs.cue"), At("first.wav"), At("second.wav")});
  ASSERT_EQ(made.status, 0) << made.err;

  ASSERT_TRUE(burn::LoadBurnCue(At("My Songs.cue"), tracks, total, interaction))
      << testing::PrintToString(interaction.Texts());
  const uint32_t first = static_cast<uint32_t>(ToWholeSectors(WaveSamples(At("first.wav"))).size() / kCdSector);
  const uint32_t second = static_cast<uint32_t>(ToWholeSectors(WaveSamples(At("second.wav"))).size() / kCdSector);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].DataFile, At("My Songs.bin"));
  EXPECT_EQ(tracks[1].DataFile, At("My Songs.bin"));
  EXPECT_EQ(tracks[1].FileOffset, uint64_t{first + 150} * kCdSector);  // after its gap of 2 seconds
  EXPECT_EQ(tracks[0].Mode, burn::BurnMode::Audio);
  EXPECT_EQ(tracks[1].Mode, burn::BurnMode::Audio);
  EXPECT_EQ(tracks[0].Length, first);
  EXPECT_EQ(tracks[1].Length, second);
  EXPECT_EQ(tracks[1].Session, 1);
  // The silent gap is left to the drive, as the pause it writes in front of the track.
  EXPECT_EQ(tracks[1].AudioPause, 150);
  EXPECT_EQ(total, std::filesystem::file_size(At("My Songs.bin")) / kCdSector - 150);
  EXPECT_TRUE(interaction.boxes.empty());
}

// A copy holds raw sectors, a rebuild 2048-byte blocks.
TEST_F(BurnCueFromCli, ConvertedDataImagesSheetGivesOneTrackOfItsSectors) {
  tree.File("files/readme.txt", std::string(100000, 'r'));
  const auto made = RunCli({"make", "-o", At("disc.iso"), At("files")});
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    std::vector<std::string> options;
    burn::BurnMode mode;
    uint32_t sectorBytes;
  };
  for (const Case& c : {Case{{}, burn::BurnMode::Mode1_2352, 2352}, Case{{"--rebuild"}, burn::BurnMode::Mode1_2048, 2048}}) {
    SCOPED_TRACE(c.sectorBytes);
    std::vector<std::string> arguments{"convert", At("disc.iso"), At("disc.cue")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const auto converted = RunCli(arguments);
    ASSERT_EQ(converted.status, 0) << converted.err;

    tracks.clear();
    interaction.boxes.clear();
    ASSERT_TRUE(burn::LoadBurnCue(At("disc.cue"), tracks, total, interaction))
        << testing::PrintToString(interaction.Texts());
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].DataFile, At("disc.bin"));
    EXPECT_EQ(tracks[0].Mode, c.mode);
    EXPECT_EQ(tracks[0].Length, std::filesystem::file_size(At("disc.bin")) / c.sectorBytes);
    EXPECT_EQ(total, tracks[0].Length);
    EXPECT_TRUE(interaction.boxes.empty());
  }
}

}  // namespace
}  // namespace voluminar::test
