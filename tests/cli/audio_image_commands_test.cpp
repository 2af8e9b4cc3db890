// info, ls, convert and extract --wav on audio images: one made by `audio`, and sheets written
// by hand with a gap (INDEX 00) and a data track after the audio, as rippers write them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio_cli_fixture.h"
#include "run_cli.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::CdInfoTrack;
using test::kCdSector;
using test::RunCli;
using Strings = std::vector<std::string>;
constexpr auto npos = std::string::npos;

// Samples that differ from sector to sector, so a track cut at the wrong place shows.
std::string Pattern(uint64_t sectors, uint8_t seed) {
  // The sector count is turned into bytes here, so callers think in sectors only: 300 sectors make
  // 705,600 bytes.
  std::string bytes(sectors * kCdSector, '\0');
  // Every sector starts 113 higher than the one before, modulo 256: 112 from the 2352 steps of 13
  // and 1 from the sector's number. With seed 5, sector 0 starts with 5 and sector 1 with 118.
  // Without the sector's number the bytes would repeat every 16 sectors; with it they repeat only
  // after 256, so a cut that is off by a few sectors can't compare equal.
  for (uint64_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 13 + i / kCdSector + seed) & 0xFF);
  return bytes;
}

// Googletest builds a new fixture for each test, so each starts with its own tree and empty
// fields. A test calls MakeImage, WriteSheetWithGaps or both first; these put the images in the
// tree and keep in the fields what the commands' output is compared with.
class CliAudioImage : public ::testing::Test {
 protected:
  test::TempTree tree;
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }

  // made.cue: first.wav (1.5 s: 113 sectors, the last half silence) and 1 s (75 sectors)
  // decoded from an MP3.
  void MakeImage() {
    test::MakeWave(At("first.wav"), 1.5);
    test::MakeMp3(At("second.mp3"), 1);
    // Gapless: the second track's samples follow the first's.
    const auto made = RunCli({"audio", "-o", At("made.cue"), "--gap", "0", At("first.wav"), At("second.mp3")});
    // ASSERT_EQ needs a function that returns void, so the results are handed over in the fields.
    ASSERT_EQ(made.status, 0) << made.err;
    firstSamples = test::WaveSamples(At("first.wav"));
    secondSamples = test::Mpg123Samples(At("second.mp3"));
    // Measured from the decoded samples, since an MP3's decoded length need not be exactly its
    // source's. Expected starts and lengths are built from this value, not from a fixed 75.
    secondSectors = test::ToWholeSectors(secondSamples).size() / kCdSector;
  }

  // gaps.cue: three tracks of 75 sectors in one .bin; a gap of 75 sectors in front of track 2.
  void WriteSheetWithGaps() {
    gapsBin = Pattern(300, 5);
    test::WriteFileBytes(At("gaps.bin"), gapsBin);
    // Index times are minutes:seconds:frames with 75 frames to a second, so 00:02:00 is sector
    // 150. Track 1 ends at track 2's INDEX 00, sector 75. The sheet gives no end for track 3: it
    // runs to the end of the .bin, 300 - 225 = 75 sectors.
    test::WriteFileBytes(At("gaps.cue"), "FILE \"gaps.bin\" BINARY\n"
                                         "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                         "  TRACK 02 AUDIO\n    INDEX 00 00:01:00\n    INDEX 01 00:02:00\n"
                                         "  TRACK 03 AUDIO\n    INDEX 01 00:03:00\n");
  }
  // Track 1 at sector 0, track 2 at 150 (after its gap), track 3 at 225.
  std::string GapsTrack(int number) const {
    // Needs WriteSheetWithGaps first and a number from 1 to 3. Track 2 gives 75 * 2 = 150, which
    // skips the gap at sectors 75 to 149; track 1 has no gap before it and so is the exception.
    return gapsBin.substr((number == 1 ? 0u : 75u * static_cast<unsigned>(number)) * kCdSector, 75 * kCdSector);
  }

  // Samples as the sources hold them, not yet filled up to whole sectors; comparisons with a track
  // go through ToWholeSectors.
  std::string firstSamples, secondSamples, gapsBin;
  uint64_t secondSectors = 0;
};

TEST_F(CliAudioImage, InfoAndLsShowEachTracksStartLengthAndGap) {
  MakeImage();
  WriteSheetWithGaps();
  // A CD-Extra: its data track after the audio is not part of the audio image.
  test::WriteFileBytes(At("extra.bin"), Pattern(150, 1));
  // The data track starts at sector 75 of 150, so just the first half counts as playing time.
  test::WriteFileBytes(At("extra.cue"), "FILE \"extra.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                        "  TRACK 02 MODE2/2352\n    INDEX 01 00:01:00\n");
  const std::string second = test::MsfText(secondSectors);
  // The first track's 1.5 seconds are 112.5 sectors, rounded up to 113, or 00:01:38. With no gap
  // between the tracks, the total is the plain sum.
  const std::string total = test::MsfText(113 + secondSectors);
  // In the long listing the byte count is right-aligned in 12 columns after two spaces. The second
  // track's count is only known at run time, so its padding is computed: 6 digits get 6 spaces.
  const struct {
    std::string image;
    Strings info;  // lines info shows, among others
    std::string ls;
    std::string lsLong;
  } cases[] = {
      {At("made.cue"),
       // Titled after their files.
       {"    Track 01  start 00:00:00  length 00:01:38  113 sectors  first",
        "    Track 02  start 00:01:38  length " + second + "  " + std::to_string(secondSectors) + " sectors  second",
        "Playing time:    " + total + " (" + std::to_string(113 + secondSectors) + " sectors in 2 tracks)"},
       "Track 01  00:01:38\nTrack 02  " + second + "\n",
       "Track 01  00:01:38        265776 bytes  start 00:00:00\nTrack 02  " + second + "  " +
           std::string(12 - std::to_string(secondSectors * kCdSector).size(), ' ') +
           std::to_string(secondSectors * kCdSector) + " bytes  start 00:01:38\n"},
      {At("gaps.cue"),
       {"    Track 01  start 00:00:00  length 00:01:00  75 sectors",
        "    Track 02  start 00:02:00  length 00:01:00  75 sectors  gap 00:01:00",
        "    Track 03  start 00:03:00  length 00:01:00  75 sectors", "Playing time:    00:04:00 (300 sectors in 3 tracks)",
        "Gaps:            00:01:00 of it in front of tracks (INDEX 00)"},
       "Track 01  00:01:00\nTrack 02  00:01:00\nTrack 03  00:01:00\n",
       "Track 01  00:01:00        176400 bytes  start 00:00:00\nTrack 02  00:01:00        176400 bytes  start 00:02:00\n"
       "Track 03  00:01:00        176400 bytes  start 00:03:00\n"},
      {At("extra.cue"),
       {"    Track 01  start 00:00:00  length 00:01:00  75 sectors", "Playing time:    00:01:00 (75 sectors in 1 track)"},
       "Track 01  00:01:00\n", "Track 01  00:01:00        176400 bytes  start 00:00:00\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const auto info = RunCli({"info", c.image});
    ASSERT_EQ(info.status, 0) << info.err;
    // The added newline pins the end of the line: a gap shown for a track that has none would fail
    // here.
    for (const std::string& line : c.info) EXPECT_NE(info.out.find(line + "\n"), npos) << line << "\n" << info.out;
    EXPECT_EQ(info.out.find("Volume"), npos) << info.out;
    const auto ls = RunCli({"ls", c.image});
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_EQ(ls.out, c.ls);
    EXPECT_EQ(RunCli({"ls", "-l", c.image}).out, c.lsLong);
  }
  const auto extra = RunCli({"info", At("extra.cue")});
  const auto leftOut = extra.out.find("Left out:        ");
  // Stops here when the label is missing, as the next search starts from its position and must
  // find the track after it.
  ASSERT_NE(leftOut, npos) << extra.out;
  EXPECT_NE(extra.out.find("track 2", leftOut), npos) << extra.out;

  const auto path = RunCli({"ls", At("gaps.cue"), "/Track01"});
  EXPECT_EQ(path.status, 1);
  EXPECT_NE(path.err.find("holds tracks, not paths"), npos) << path.err;
}

TEST_F(CliAudioImage, ConvertSavesEveryByteOfAudioAgainInPlaceAndUnderANewName) {
  MakeImage();
  WriteSheetWithGaps();
  const std::string madeBin = test::ReadFileBytes(At("made.bin"));
  // Source and target are the same sheet, so the .bin being read is also the one replaced; the
  // bytes read before are what is left to compare with.
  const auto inPlace = RunCli({"convert", At("made.cue"), At("made.cue")});
  ASSERT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_TRUE(test::ReadFileBytes(At("made.bin")) == madeBin);
  EXPECT_EQ(test::CdInfoTracks(At("made.cue")),
            (std::vector<CdInfoTrack>{{1, 0, "audio"}, {2, 113, "audio"}, {170, 113 + secondSectors, "leadout"}}));
  // Nothing of the save stays beside the pair.
  for (const std::string& name : test::FileNames(tree.Path()))
    EXPECT_TRUE(!name.starts_with("made") || name == "made.bin" || name == "made.cue") << name;

  // The gap in front of track 2 is audio too: it stays where it was.
  const auto copied = RunCli({"convert", At("gaps.cue"), At("copy.cue")});
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_TRUE(test::ReadFileBytes(At("copy.bin")) == gapsBin);
  // cd-info gives a track's INDEX 01 as its start, so track 2 is expected at 150, not at its gap's
  // 75.
  EXPECT_EQ(test::CdInfoTracks(At("copy.cue")),
            (std::vector<CdInfoTrack>{{1, 0, "audio"}, {2, 150, "audio"}, {3, 225, "audio"}, {170, 300, "leadout"}}));
  EXPECT_EQ(test::ReadFileBytes(At("gaps.bin")), gapsBin);
}

TEST_F(CliAudioImage, ExtractWavWritesTracksSoxReadsWithTheSourcesSamples) {
  MakeImage();
  const auto all = RunCli({"extract", "--wav", At("made.cue"), "-C", At("out")});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(test::FileNames(At("out")), (Strings{"Track01.wav", "Track02.wav"}));
  const struct {
    std::string file;
    uint64_t sectors;
    std::string samples;
  } tracks[] = {{"Track01.wav", 113, firstSamples}, {"Track02.wav", secondSectors, secondSamples}};
  for (const auto& track : tracks) {
    SCOPED_TRACE(track.file);
    const fs::path file = At("out/" + track.file);
    // 588 samples a sector: 2352 bytes of two 16-bit channels.
    const auto counted = test::RunCommand({"soxi", "-s", file.string()});
    // For the first track 113 * 588 = 66,444: its 66,150 samples and 294 of silence that fill the
    // last sector.
    EXPECT_EQ(counted.out, std::to_string(track.sectors * 588) + "\n") << counted.Describe();
    EXPECT_EQ(test::RunCommand({"soxi", "-r", file.string()}).out, "44100\n");
    EXPECT_EQ(test::RunCommand({"soxi", "-c", file.string()}).out, "2\n");
    EXPECT_EQ(test::RunCommand({"soxi", "-b", file.string()}).out, "16\n");
    EXPECT_TRUE(test::WaveSamples(file) == test::ToWholeSectors(track.samples));
  }
}

TEST_F(CliAudioImage, ExtractWavLeavesOutTheGapAndWritesTheTracksAskedFor) {
  WriteSheetWithGaps();
  const auto chosen = RunCli({"extract", "--wav", At("gaps.cue"), "-C", At("out"), "--track", "3,2"});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  // The tracks were asked for as 3,2, yet each file is named by its track's number, and track 1 is
  // not written.
  EXPECT_EQ(test::FileNames(At("out")), (Strings{"Track02.wav", "Track03.wav"}));
  EXPECT_TRUE(test::WaveSamples(At("out/Track02.wav")) == GapsTrack(2));
  EXPECT_TRUE(test::WaveSamples(At("out/Track03.wav")) == GapsTrack(3));
  // bchunk cuts the same track 2.
  const std::vector<std::string> cut = test::BchunkTracks(At("gaps.bin"), At("gaps.cue"), At("cut"));
  // The files are sorted by name, so index 1 is track 2; the count is checked before indexing.
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_TRUE(cut[1] == GapsTrack(2));
}

TEST_F(CliAudioImage, ExtractWavRefusesWhatItCannotDo) {
  WriteSheetWithGaps();
  // Status 2 is for arguments that don't fit together whatever the image holds, status 1 for a
  // request this audio image can't meet.
  const struct {
    Strings arguments;
    int status;
    std::string said;
  } cases[] = {
      {{"extract", "--wav", At("gaps.cue"), "-C", At("out"), "--track", "4"}, 1,
       "--track 4: the audio image holds 3 tracks"},
      {{"extract", "--wav", At("gaps.cue"), "/Track01", "-C", At("out")}, 2, "--wav writes tracks"},
      {{"extract", At("gaps.cue"), "-C", At("out")}, 1, "extract --wav writes its tracks as WAV files"},
      {{"extract", At("gaps.cue"), "-C", At("out"), "--track", "1,2"}, 2, "several only with --wav"},
      {{"extract", At("gaps.cue")}, 2, "-C,--directory is required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const auto run = RunCli(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE((run.err + run.out).find(c.said), npos) << run.err;
    // The folder may be missing or empty, but may hold no file. The exists check comes first
    // because is_empty throws on a missing path.
    EXPECT_FALSE(fs::exists(At("out")) && !fs::is_empty(At("out")));
  }
}

}  // namespace
}  // namespace voluminar
