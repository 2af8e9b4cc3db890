// The tracks of an opened audio image written as WAV files: the header, the samples from INDEX
// 01 on, the image read as it was opened, files standing at the names, a stop.

#include "core/audio/wave_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "core/platform/file_io.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::kAudioSector;
using Strings = std::vector<std::string>;

// The header as another program writes it, field by field.
std::string CanonicalHeader(uint32_t samples) {
  using test::Le;
  // The argument is a count of bytes, not of samples. The 36 is what follows the RIFF size before
  // the data: 4 for WAVE, 8 + 16 for the format chunk and 8 for the data chunk's head. Three
  // sectors, 7,056 bytes, give 7,092.
  return "RIFF" + Le(36 + samples, 4) + "WAVE" + "fmt " + Le(16, 4) + Le(1, 2) + Le(2, 2) + Le(44100, 4) +
         Le(176400, 4) + Le(4, 2) + Le(16, 2) + "data" + Le(samples, 4);
}

// Lists each entry of the folder, so a temporary file left behind shows up as well. Sorted because
// the iterator promises no order.
Strings Names(const fs::path& folder) {
  Strings names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Opens a small image afresh for each test. The bytes in bin_ remain the reference even after a
// test swaps or cuts the file on disk.
class WaveExportTest : public test::AudioTest {
 protected:
  // Three tracks in one .bin: 3, 2 and 4 sectors; track 2 has a gap of 2 sectors (INDEX 00)
  // in front of it, which belongs to no track's file.
  void SetUp() override {
    AudioTest::SetUp();
    // 3 + 2 + 2 + 4 sectors, the gap included.
    bin_ = test::Samples(11 * kAudioSector, 3);
    test::WriteFileBytes(At("disc.bin"), bin_);
    // Cue times are minutes, seconds and frames of one sector each, so 00:00:05 is sector 5. Track
    // 2's gap takes sectors 3 and 4.
    test::WriteLines(At("disc.cue"), {"FILE \"disc.bin\" BINARY", "  TRACK 01 AUDIO", "    INDEX 01 00:00:00",
                                      "  TRACK 02 AUDIO", "    INDEX 00 00:00:03", "    INDEX 01 00:00:05",
                                      "  TRACK 03 AUDIO", "    INDEX 01 00:00:07"});
    ASSERT_TRUE(project.OpenImage(Path("disc.cue"))) << Boxes();
    ASSERT_EQ(project.FKind, kKindAudio);
    ASSERT_EQ(project.FTracks.size(), 3u);
    fs::create_directory(At("out"));
  }

  // The samples of a track as the .bin holds them.
  std::string TrackSamples(int number) const {
    // Start sectors at INDEX 01, hence 5 and not 3 for track 2. The number must be 1 to 3, as
    // nothing checks it.
    const uint64_t first[] = {0, 5, 7};
    const uint64_t sectors[] = {3, 2, 4};
    return bin_.substr(first[number - 1] * kAudioSector, sectors[number - 1] * kAudioSector);
  }
  std::string Wave(int number) const {
    return test::ReadFileBytes(At("out") / TrackWaveName(number));
  }
  // An empty list of numbers stands for the whole disc. The tally is the fixture's, so a test that
  // exports more than once has to reset it or bring its own.
  bool Export(const std::vector<int>& numbers, uint8_t overwrite = kReplaceExisting) {
    return ExportTracksAsWave(project, numbers, Path("out"), overwrite, tally);
  }

  std::string bin_;
  ExtractTally tally;
};

TEST_F(WaveExportTest, EachTrackIsTheCanonicalHeaderAndItsSamplesWithoutTheGap) {
  ASSERT_TRUE(Export({})) << Boxes();
  EXPECT_EQ(Names(At("out")), (Strings{"Track01.wav", "Track02.wav", "Track03.wav"}));
  for (int number = 1; number <= 3; ++number) {
    SCOPED_TRACE(number);
    const std::string samples = TrackSamples(number);
    EXPECT_EQ(Wave(number), CanonicalHeader(static_cast<uint32_t>(samples.size())) + samples);
  }
  EXPECT_EQ(tally.files, 3u);
  EXPECT_EQ(interaction.progress.back(), 0);  // the gauge is cleared once done
  EXPECT_TRUE(interaction.boxes.empty()) << Boxes();
}

TEST_F(WaveExportTest, OnlyTheTracksAskedForAndUnknownNumbersFail) {
  EXPECT_TRUE(Export({3, 1}));
  EXPECT_EQ(Names(At("out")), (Strings{"Track01.wav", "Track03.wav"}));
  EXPECT_EQ(Wave(3), CanonicalHeader(4 * kAudioSector) + TrackSamples(3));

  // A separate tally and an emptied folder keep the first export's counts and files out of the
  // checks below.
  ExtractTally other;
  fs::remove_all(At("out"));
  fs::create_directory(At("out"));
  // The unknown track 4 comes first on purpose: it makes the call return false, yet track 2 after
  // it is still written.
  EXPECT_FALSE(ExportTracksAsWave(project, {4, 2}, Path("out"), kReplaceExisting, other));
  EXPECT_EQ(other.failed, 1u);
  EXPECT_EQ(other.failures, Strings{"track 4: the image holds 3 tracks"});
  EXPECT_EQ(Names(At("out")), Strings{"Track02.wav"});
}

TEST_F(WaveExportTest, TheImageIsReadAsItWasOpenedNotWhatStandsAtItsNameSince) {
  test::WriteFileBytes(At("new.bin"), std::string(bin_.size(), 'x'));
  // Renaming puts a different file at the name, while a descriptor opened earlier still reads the
  // old one. Overwriting disc.bin in place would change the opened file too and prove nothing.
  fs::rename(At("new.bin"), At("disc.bin"));
  ASSERT_TRUE(Export({2}));
  EXPECT_EQ(Wave(2), CanonicalHeader(2 * kAudioSector) + TrackSamples(2));
}

TEST_F(WaveExportTest, AFileStandingAtANameIsReplacedOrKeptAsAskedAndNeverHalfWritten) {
  const struct {
    uint8_t overwrite;
    std::vector<Answer> answers;
    bool replaced;
  } cases[] = {
      {kReplaceExisting, {}, true},
      {kKeepExisting, {}, false},
      {kAskBeforeReplacing, {Answer::Yes}, true},
      {kAskBeforeReplacing, {Answer::No}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.overwrite));
    for (Answer answer : c.answers) interaction.Answers({answer});
    test::WriteFileBytes(At("out/Track01.wav"), "an older file");
    // Without this the skipped count of one case would carry over into the next.
    tally = {};
    Export({1}, c.overwrite);
    // The old text has to survive whole when the file is kept; a replaced file must hold nothing
    // of it.
    EXPECT_EQ(Wave(1), c.replaced ? CanonicalHeader(3 * kAudioSector) + TrackSamples(1) : "an older file");
    EXPECT_EQ(tally.skipped, c.replaced ? 0u : 1u);
    EXPECT_TRUE(interaction.AllAnswersUsed());
    // A single name left in the folder shows that no temporary stays behind, whether the file was
    // replaced or kept.
    EXPECT_EQ(Names(At("out")), Strings{"Track01.wav"});
  }
}

TEST_F(WaveExportTest, AnImageEndingInsideTheLastTrackGivesSilenceAndAWarning) {
  // Opened whole, then cut half a sector short: the track's last bytes are gone.
  fs::resize_file(At("disc.bin"), bin_.size() - kAudioSector / 2);
  // The cut acts on the very file that is open, unlike a rename. The export returns false although
  // a file of full length is written.
  EXPECT_FALSE(Export({3}));
  // Track 3 keeps 3.5 of its 4 sectors, 8,232 bytes, and the missing 1,176 are zeros, so the size
  // in the header still holds.
  const std::string expected = TrackSamples(3).substr(0, 3 * kAudioSector + kAudioSector / 2) +
                               std::string(kAudioSector / 2, '\0');
  EXPECT_EQ(Wave(3), CanonicalHeader(4 * kAudioSector) + expected);
  EXPECT_EQ(tally.incomplete, 1u);
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, test::Box::Kind::Warning);
  EXPECT_NE(interaction.boxes[0].text.find("the image ends inside track 3"), std::string::npos);
}

TEST_F(WaveExportTest, AStopLeavesNoFileAndNoTemporary) {
  test::WriteFileBytes(At("out/Track01.wav"), "an older file");
  // Stops at the first chance the export gives, while track 1 is still being made. The old file
  // may therefore be replaced only once the new one is complete.
  interaction.cancelAfterPumps = 1;
  EXPECT_FALSE(Export({}));
  EXPECT_TRUE(tally.stopped);
  EXPECT_EQ(tally.files, 0u);
  EXPECT_EQ(Names(At("out")), Strings{"Track01.wav"});
  EXPECT_EQ(Wave(1), "an older file");
}

TEST_F(WaveExportTest, SectorsWithSubchannelDataGiveTheirFirst2352Bytes) {
  // A track of 3 sectors of 2448 bytes, 100 bytes into its file, read from that file.
  const std::string file = std::string(100, 'h') + test::Samples(3 * 2448, 9);
  test::WriteFileBytes(At("wide.img"), file);
  TMyTrack track;
  track.Length = 3;
  track.SectorBytes = 2448;
  // The 100 filler bytes come before the first sector; a reader that ignored the offset would put
  // them into the samples.
  track.FileOffset = 100;
  track.DataFile = Path("wide.img");
  // No image is opened in this project, so the samples can come only from the track's own
  // DataFile.
  TCindervale fresh(interaction);
  const FileDescriptor out(::open(Path("wide.wav").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  // Starts as true so that the check below proves the function sets it to false itself.
  bool stopped = true;
  const WaveWritten written = WriteTrackWave(fresh, track, out.Get(), Path("wide.wav"), [](uint64_t) { return true; }, stopped);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(written.sampleBytes, 3 * kAudioSector);
  EXPECT_EQ(written.missingBytes, 0u);
  std::string samples;
  // Steps by the full 2,448 bytes but takes 2,352, leaving out the 96 bytes of subchannel data
  // after each sector.
  for (int sector = 0; sector < 3; ++sector) samples += file.substr(100 + sector * 2448, kAudioSector);
  EXPECT_EQ(test::ReadFileBytes(At("wide.wav")), CanonicalHeader(3 * kAudioSector) + samples);
}

TEST_F(WaveExportTest, TracksThatCannotBeAWaveFileAreRefusedBeforeAnythingIsRead) {
  const struct {
    int32_t length;
    uint16_t sectorBytes;
    std::string reason;
  } cases[] = {
      {10, 2048, "the track holds no CD audio"},
      {1826200, 2352, "the track is too long for a WAV file (4 GiB at most)"},  // 4,295,222,400 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    TMyTrack track;
    track.Length = c.length;
    track.SectorBytes = c.sectorBytes;
    // Neither this file nor the descriptor -1 below can be used, so a refusal that came after a
    // read or write would carry another message than the one expected.
    track.DataFile = Path("nowhere.bin");
    bool stopped = false;
    try {
      WriteTrackWave(project, track, -1, "x.wav", [](uint64_t) { return true; }, stopped);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.reason);
    }
  }
}

}  // namespace
}  // namespace voluminar
