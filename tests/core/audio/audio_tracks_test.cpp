/*
 * Adds WAV and MP3 files to an audio project, deletes them again, and checks what each step does
 * to the track list, the byte total, the message boxes and the gauge. A call that succeeds hands
 * back the track now in the list; a refused or ignored file gives nullptr, and the boxes tell
 * these two apart. Expected totals follow one rule: each track's length rounded up to whole
 * sectors, plus 150 gap sectors for every track but the first. MP3 lengths are checked against the
 * mpg123 command, so that program must be there to run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "support/audio_fixtures.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// One sector is 1/75 second of CD audio: 44100 samples * 4 bytes / 75 = 2352. 64 bits, like the
// totals it is compared with.
constexpr int64_t kSector = 2352;

// A plain WAV of CD audio around dataBytes of samples: a 44-byte header, as most writers make.
fs::path CdWave(TempTree& tree, const std::string& name, uint32_t dataBytes) {
  // RIFF numbers are little-endian, so the low byte goes first whatever the host's own order.
  auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  };
  // The lengths are given because the literals hold zero bytes; without them each string would end
  // at its first zero and the header would be too short.
  const std::string format = std::string("\x01\x00\x02\x00", 4) + le32(44100) + le32(176400) + std::string("\x04\x00\x10\x00", 4);
  // The RIFF size leaves out its own 8-byte prefix: 4 for "WAVE", 24 for the "fmt " chunk and 8
  // for the "data" header make 36, plus the samples.
  return tree.File(name, "RIFF" + le32(36 + dataBytes) + "WAVEfmt " + le32(16) + format + "data" + le32(dataBytes) +
                             std::string(dataBytes, '\x11'));
}

// The project reports to the interaction and the gauge below, so both are declared before it: they
// are built first and outlive it.
class AudioTracks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(project.NewProject(kKindAudio)); }

  TMyTrack* Add(const fs::path& file) { return project.AddAudioTrack(file.string()); }

  // Refused with exactly this box, the list and totals as they were.
  void ExpectRefused(const fs::path& file, const std::string& box) {
    const std::size_t tracks = project.FTracks.size();
    const int64_t total = project.FTotalSize;
    // Boxes pile up over a test; emptied here, the comparison below proves that this file raised
    // one box and no more.
    interaction.boxes.clear();
    EXPECT_EQ(Add(file), nullptr);
    EXPECT_EQ(interaction.Texts(), std::vector<std::string>{box});
    EXPECT_EQ(project.FTracks.size(), tracks);
    EXPECT_EQ(project.FTotalSize, total);
  }

  TempTree tree;
  ScriptedInteraction interaction;
  RecordingGauge gauge;
  TCindervale project{interaction, &gauge};
};

TEST_F(AudioTracks, WaveOfSixSecondsTakes450SectorsAndGrowsTheTotalByItsSamples) {
  const fs::path wave = MakeWave(tree.Path() / "six.wav", 6.0);
  ASSERT_EQ(fs::file_size(wave), 1'058'444u);
  TMyTrack* track = Add(wave);
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_EQ(track->Session, 1);
  EXPECT_EQ(track->Mode, kModeAudio);
  EXPECT_EQ(track->Length, 450);
  EXPECT_EQ(track->SourcePath, wave.string());
  // 450 * 2352: the 44 header bytes are not counted, and a first track has no gap.
  EXPECT_EQ(project.FTotalSize, 1'058'400);
  ASSERT_EQ(project.FTracks.size(), 1u);
  EXPECT_EQ(project.FTracks[0].get(), track);
}

TEST_F(AudioTracks, WaveLengthIsItsSamplesInSectorsRoundedUp) {
  struct Case {
    uint32_t dataBytes;
    int32_t sectors;
  };
  // Both sides of the sector boundary: 2,352 bytes fill one sector exactly, one byte more starts a
  // second. 352,800 is 150 whole sectors.
  for (const Case c : {Case{1'000, 1}, Case{2'352, 1}, Case{2'353, 2}, Case{352'800, 150}}) {
    TMyTrack* track = Add(CdWave(tree, "t" + std::to_string(c.dataBytes) + ".wav", c.dataBytes));
    ASSERT_NE(track, nullptr) << c.dataBytes;
    EXPECT_EQ(track->Length, c.sectors) << c.dataBytes;
  }
  // Every track but the first has the usual 2-second gap in front of it.
  EXPECT_EQ(project.FTotalSize, (1 + 1 + 2 + 150 + 3 * 150) * kSector);
}

// An MP3's length is what it decodes to, whatever its rate, channels or leading tag.
TEST_F(AudioTracks, Mp3LengthIsItsDecodedSamplesInSectors) {
  struct Case {
    std::string name;
    int rate;
    int channels;
    std::vector<std::string> lameOptions;
  };
  const std::vector<Case> cases = {
      {"cbr.mp3", 44100, 2, {"-b", "128"}},
      {"vbr.mp3", 44100, 2, {"-V", "5"}},
      {"low-rate.mp3", 22050, 1, {"-b", "32"}},
      {"SONG.MP3", 44100, 2, {"-b", "160"}},
      {"tagged.mp3", 44100, 2, {"-b", "128", "--id3v2-only", "--tc", std::string(100'000, 'x')}},
  };
  int64_t total = 0;
  for (const Case& c : cases) {
    const fs::path mp3 = MakeMp3(tree.Path() / c.name, 2.5, c.rate, c.channels, c.lameOptions);
    ASSERT_FALSE(mp3.empty());
    // Raw 16-bit stereo at 44,100 Hz on standard output, so the size of the output is the number
    // of CD audio bytes.
    const CommandResult decoded = RunCommand({"mpg123", "-q", "-s", "-r", "44100", "--resample", "NtoM", "--stereo", mp3.string()});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.Describe();
    const auto sectors = static_cast<int32_t>((decoded.out.size() + kSector - 1) / kSector);

    TMyTrack* track = Add(mp3);
    ASSERT_NE(track, nullptr) << c.name << ": " << ::testing::PrintToString(interaction.Texts());
    EXPECT_EQ(track->Length, sectors) << c.name;
    EXPECT_EQ(track->SourcePath, mp3.string());
    // A total of 0 marks the first track, which works because no case decodes to nothing.
    total += (sectors + (total == 0 ? 0 : 150)) * kSector;  // and the gap of all but the first
  }
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_EQ(project.FTracks.size(), cases.size());
  EXPECT_EQ(project.FTotalSize, total);
}

TEST_F(AudioTracks, RefusedFilesSayWhyAndLeaveTheListAsItWas) {
  // With a track already in the list, a refusal that emptied the list or reset the total would
  // show.
  ASSERT_NE(Add(CdWave(tree, "first.wav", 4'000)), nullptr);

  // What libsndfile cannot read is named with its reason.
  for (const char* name : {"text.wav", "text.flac", "text.opus", "text.aiff"}) {
    const fs::path text = tree.File(name, std::string(5'000, 't'));
    ExpectRefused(text, "'" + text.string() + "' can't be read as sound: Format not recognised.");
  }
  // Readable sound this time: only its rate, below the lower limit of 1000 Hz, gets it refused.
  const fs::path slow = MakeWave(tree.Path() / "slow.wav", 0.5, {"-r", "800"});
  ExpectRefused(slow, "'" + slow.string() + "' has a sample rate of 800 Hz; CD audio can be made of rates from 1000 to 1000000 Hz.");

  ExpectRefused(tree.File("text.mp3", std::string(5'000, 't')), "Unknown file format.");
  ExpectRefused(tree.File("playlist.mp3", "\x07MP3DATA and the rest"), "Unknown file format.");
  // Two frames, then sync bytes that libmpg123 cannot make a frame of: found by the scan,
  // refused by the decoder.
  const fs::path broken = tree.File("broken.mp3", std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0') +
                                                      std::string("\xFF\xFB\x90\x00", 4) + std::string(3'000, '\xFF'));
  interaction.boxes.clear();
  EXPECT_EQ(Add(broken), nullptr);
  ASSERT_EQ(interaction.boxes.size(), 1u);
  const std::string decodeBox = "'" + broken.string() + "' could not be decoded as MP3: ";
  // The end of the message is libmpg123's own wording, so only its beginning is compared;
  // ExpectRefused would need the whole text.
  EXPECT_EQ(interaction.boxes[0].text.rfind(decodeBox, 0), 0u) << interaction.boxes[0].text;
  EXPECT_GT(interaction.boxes[0].text.size(), decodeBox.size());  // with libmpg123's reason
  EXPECT_EQ(project.FTracks.size(), 1u);

  const fs::path fifo = tree.Path() / "pipe.mp3";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = tree.Folder("album.wav");
  const fs::path missing = tree.Path() / "gone.mp3";
  // Nobody writes to the fifo, so an ordinary blocking open of it would hang the test. The
  // folder's name ends in .wav, so its extension alone does not rule it out.
  for (const fs::path& file : {fifo, folder, missing}) ExpectRefused(file, "Can't open file '" + file.string() + "'.");
}

TEST_F(AudioTracks, OtherExtensionsAreIgnoredWithoutAWord) {
  // Each file holds a good WAV, so only the name can be why it is passed over. The last extension
  // decides, and "wav" without a dot is none.
  for (const std::string name : {"x.m4a", "x.aac", "x.wav.txt", "wav", "x.mp3.bak"}) {
    EXPECT_EQ(Add(CdWave(tree, name, 4'000)), nullptr) << name;
  }
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_TRUE(project.FTracks.empty());
  // The same content under an upper-case extension is taken.
  ASSERT_NE(Add(CdWave(tree, "TRACK.WAV", 4'000)), nullptr);
}

TEST_F(AudioTracks, TheHundredthTrackIsRefused) {
  const fs::path wave = CdWave(tree, "short.wav", 1'000);
  for (int i = 0; i < 99; ++i) ASSERT_NE(Add(wave), nullptr) << i;
  // 99 tracks of one sector and 98 gaps: 14,799 sectors.
  EXPECT_EQ(project.FTotalSize, (99 + 98 * 150) * kSector);
  ExpectRefused(wave, "Exceed the max. track number 99.");
  // Even a file that would be ignored: the limit is said first.
  ExpectRefused(tree.Path() / "x.m4a", "Exceed the max. track number 99.");
}

TEST_F(AudioTracks, DeleteClosesTheGapAndGivesBackTheSectors) {
  TMyTrack* a = Add(CdWave(tree, "a.wav", 2'352));
  TMyTrack* b = Add(CdWave(tree, "b.wav", 10 * 2'352));
  TMyTrack* c = Add(CdWave(tree, "c.wav", 3 * 2'352));
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(project.DeleteAudioTrack(b));
  ASSERT_EQ(project.FTracks.size(), 2u);
  EXPECT_EQ(project.FTracks[0].get(), a);
  EXPECT_EQ(project.FTracks[1].get(), c);
  // From 14 + 2 * 150 = 314 sectors, b takes its 10 and one gap of 150 with it, which leaves 154.
  EXPECT_EQ(project.FTotalSize, (4 + 150) * kSector);  // c keeps its gap

  TMyTrack stranger;
  // A length of its own, so that taking a track not in the list off the total would show.
  stranger.Length = 5;
  EXPECT_FALSE(project.DeleteAudioTrack(&stranger));
  EXPECT_FALSE(project.DeleteAudioTrack(nullptr));
  EXPECT_EQ(project.FTracks.size(), 2u);
  EXPECT_EQ(project.FTotalSize, (4 + 150) * kSector);
}

// The status bar's gauge and the disc chosen follow every add and delete.
TEST_F(AudioTracks, TotalsAndFillGaugeFollowAddsAndDeletes) {
  // As if the list already held 783,000,000 bytes of tracks: a CD's worth but for 216,000.
  project.FTotalSize = 783'000'000;
  // Setting the total does not choose a disc by itself; this does, before the first add.
  project.RecalcTotals();
  EXPECT_EQ(project.FCapacity, kAudioDiscSize);

  gauge.positions.clear();
  TMyTrack* track = Add(MakeWave(tree.Path() / "six.wav", 6.0));
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(project.FCapacity, kDvdCapacity);
  ASSERT_FALSE(gauge.positions.empty());
  // The list is really empty, so the new track brings no gap: 783,000,000 + 1,058,400 bytes, now
  // measured against the DVD.
  EXPECT_EQ(gauge.positions.back(), std::lround(784'058'400.0 / static_cast<double>(kDvdCapacity) * 100.0));

  ASSERT_TRUE(project.DeleteAudioTrack(track));
  // The made-up start survives only because adds and deletes adjust the running total and do not
  // sum the list anew.
  EXPECT_EQ(project.FTotalSize, 783'000'000);
  EXPECT_EQ(project.FCapacity, kAudioDiscSize);
  // 783,000,000 of 783,216,000 bytes is 99.97 percent, rounded to 100.
  EXPECT_EQ(gauge.positions.back(), 100);
}

}  // namespace
}  // namespace voluminar::test
