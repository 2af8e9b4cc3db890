// Audio images written from WAV and MP3 tracks: the .bin's layout and the sheet, the names of
// the two files, what a failing or cancelled save leaves (nothing), tracks that decode to
// another length than counted, and the image as other people's tools read it (bchunk, cd-info,
// mpg123).

#include "core/audio/audio_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>

#include "core/audio/pcm_source.h"
#include "core/writer/output_file.h"
#include "support/audio_fixtures.h"
#include "support/run_command.h"
#include "core/audio/audio_test_support.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::AudioTest;
using test::kAudioSector;

// cd-info's track list of a sheet: each track's kind and start sector, then the lead-out's.
std::vector<std::pair<std::string, int>> CdInfoTracks(const fs::path& cue) {
  const test::CommandResult run = test::RunCommand({"cd-info", "--no-header", "--no-device-info", "--cue-file", cue.string()});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  std::vector<std::pair<std::string, int>> tracks;
  static const std::regex line(R"(^\s*\d+: \d\d:\d\d:\d\d\s+(\d+) (audio|data|leadout))");
  std::istringstream lines(run.out);
  for (std::string text; std::getline(lines, text);)
    if (std::smatch m; std::regex_search(text, m, line)) tracks.emplace_back(m[2], std::stoi(m[1]));
  return tracks;
}

// The samples of each track bchunk writes out of the pair as WAV (the 44-byte header left off).
std::vector<std::string> BchunkTracks(const fs::path& bin, const fs::path& cue, const fs::path& folder) {
  fs::create_directories(folder);
  const test::CommandResult run = test::RunCommand({"bchunk", "-w", bin.string(), cue.string(), (folder / "t").string()});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  std::vector<std::string> tracks;
  for (int n = 1; fs::exists(folder / ("t" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".wav")); ++n)
    tracks.push_back(test::ReadBytes(folder / ("t" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".wav"), 44));
  return tracks;
}

class AudioImageTest : public AudioTest {};

// ---------------------------------------------------------------------------------------------
// Layout: each track's gap of silence, then its samples from its sector on, its last sector
// filled with zeros; the sheet names every gap and start and each track's title; the tracks'
// lengths become what was written.

struct LayoutCase {
  const char* name;
  std::vector<uint64_t> sampleBytes;
  std::vector<int32_t> gaps;  // empty: the gaps a track gets when added
  std::vector<std::string> indexLines;
  std::vector<int32_t> lengths;
};

class AudioLayoutTest : public AudioImageTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(AudioLayoutTest, GapsAndTracksFollowOneAnotherInWholeSectors) {
  const LayoutCase& c = GetParam();
  std::string expected;
  for (std::size_t i = 0; i < c.sampleBytes.size(); ++i) {
    const std::string samples = test::Samples(c.sampleBytes[i], static_cast<uint8_t>(i));
    AddWave("t" + std::to_string(i) + ".wav", samples);
    if (!c.gaps.empty()) {
      ASSERT_TRUE(project.SetAudioTrackGap(project.FTracks[i].get(), c.gaps[i]));
    }
    expected += std::string(uint64_t(project.FTracks[i]->Pregap) * kAudioSector, '\0') + test::PaddedToSector(samples);
  }
  EXPECT_EQ(project.FTotalSize, static_cast<int64_t>(expected.size()));
  ASSERT_TRUE(project.SaveAudioImage(Path("disc.cue"))) << Boxes();
  EXPECT_TRUE(interaction.boxes.empty()) << Boxes();
  EXPECT_TRUE(test::ReadFileBytes(At("disc.bin")) == expected);

  std::string sheet = "FILE \"disc.bin\" BINARY\r\nREM SESSION 01\r\n";
  for (std::size_t i = 0; i < c.indexLines.size(); ++i)
    sheet += "   TRACK 0" + std::to_string(i + 1) + " AUDIO\r\n      TITLE \"t" + std::to_string(i) + "\"\r\n" + c.indexLines[i];
  EXPECT_EQ(test::ReadFileBytes(At("disc.cue")), sheet);
  std::vector<int32_t> lengths;
  for (const auto& track : project.FTracks) lengths.push_back(track->Length);
  EXPECT_EQ(lengths, c.lengths);
  EXPECT_EQ(project.FTotalSize, static_cast<int64_t>(expected.size()));
  // The gauge shows the save to its end, then goes back to 0.
  ASSERT_GE(interaction.progress.size(), 2u);
  EXPECT_EQ(interaction.progress.back(), 0);
  EXPECT_EQ(interaction.progress[interaction.progress.size() - 2], 100);
  EXPECT_TRUE(std::is_sorted(interaction.progress.begin(), interaction.progress.end() - 1));

  // The sheet reads back as the same tracks with the same gaps.
  test::ScriptedInteraction quiet;
  TCindervale reopened(quiet);
  ASSERT_TRUE(reopened.OpenImage(Path("disc.cue"))) << ::testing::PrintToString(quiet.Texts());
  ASSERT_EQ(reopened.FTracks.size(), c.lengths.size());
  for (std::size_t i = 0; i < c.lengths.size(); ++i) {
    EXPECT_EQ(reopened.FTracks[i]->Length, c.lengths[i]) << i;
    EXPECT_EQ(reopened.FTracks[i]->Pregap, project.FTracks[i]->Pregap) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioLayoutTest,
    ::testing::Values(
        // Two seconds in front of every track but the first, unless told otherwise.
        LayoutCase{"TwoSecondGapsAfterTheFirst",
                   {450 * kAudioSector, kAudioSector, 300 * kAudioSector},
                   {},
                   {"      INDEX 01 00:00:00\r\n", "      INDEX 00 00:06:00\r\n      INDEX 01 00:08:00\r\n",
                    "      INDEX 00 00:08:01\r\n      INDEX 01 00:10:01\r\n"},
                   {450, 1, 300}},
        LayoutCase{"Gapless",
                   {450 * kAudioSector, kAudioSector, 300 * kAudioSector},
                   {0, 0, 0},
                   {"      INDEX 01 00:00:00\r\n", "      INDEX 01 00:06:00\r\n", "      INDEX 01 00:06:01\r\n"},
                   {450, 1, 300}},
        LayoutCase{"GapsOfTheirOwnTheFirstsToo",
                   {2 * kAudioSector + 4, 8},
                   {75, 1},
                   {"      INDEX 00 00:00:00\r\n      INDEX 01 00:01:00\r\n",
                    "      INDEX 00 00:01:03\r\n      INDEX 01 00:01:04\r\n"},
                   {3, 1}},
        LayoutCase{"ThousandBytesFillOneSector", {1000}, {}, {"      INDEX 01 00:00:00\r\n"}, {1}},
        LayoutCase{"PartialSectorsInTheMiddle",
                   {2 * kAudioSector + 4, 8, 75 * 60 * kAudioSector},
                   {0, 0, 0},
                   {"      INDEX 01 00:00:00\r\n", "      INDEX 01 00:00:03\r\n", "      INDEX 01 00:00:04\r\n"},
                   {3, 1, 4500}}),
    [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------------------------
// Names: the two files take the chosen name without its extension; a given .bin or .cue keeps
// its spelling, an all upper-case extension makes both upper case.

struct NameCase {
  const char* chosen;
  const char* bin;
  const char* cue;
};

class AudioNameTest : public AudioImageTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(AudioNameTest, BothFilesAreNamedAfterTheChosenName) {
  const NameCase& c = GetParam();
  AddWave("a.wav", test::Samples(3000, 1));
  ASSERT_TRUE(project.SaveAudioImage(Path(c.chosen))) << Boxes();
  std::map<std::string, std::string> files = test::FolderFiles(temp.Path());
  files.erase("a.wav");
  ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
  ASSERT_TRUE(files.count(c.bin) && files.count(c.cue)) << ::testing::PrintToString(files);
  EXPECT_TRUE(files[c.cue].starts_with("FILE \"" + std::string(c.bin) + "\" BINARY\r\n")) << files[c.cue];
  EXPECT_EQ(files[c.bin], test::PaddedToSector(test::Samples(3000, 1)));
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioNameTest,
                         ::testing::Values(NameCase{"disc.cue", "disc.bin", "disc.cue"},
                                           NameCase{"DISC.CUE", "DISC.BIN", "DISC.CUE"},
                                           NameCase{"Disc.Cue", "Disc.bin", "Disc.Cue"},
                                           NameCase{"disc.bin", "disc.bin", "disc.cue"},
                                           NameCase{"disc", "disc.bin", "disc.cue"},
                                           NameCase{"My Disc.v2.ISO", "My Disc.v2.BIN", "My Disc.v2.CUE"}),
                         [](const auto& param) {
                           std::string name;
                           for (const char c : std::string(param.param.chosen)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST_F(AudioImageTest, RefusedBeforeAnythingIsWritten) {
  EXPECT_FALSE(project.SaveAudioImage(Path("empty.cue")));
  EXPECT_EQ(interaction.Texts(), std::vector<std::string>{"Can't save empty Audio CD image."});

  AddWave("a.wav", test::Samples(3000, 1));
  for (const std::string& name : {Path("say \"hi\".cue"), temp.Path().string(), std::string()}) {
    interaction.boxes.clear();
    EXPECT_FALSE(project.SaveAudioImage(name)) << name;
    EXPECT_EQ(interaction.boxes.size(), 1u) << name << Boxes();
  }
  EXPECT_EQ(test::FolderFiles(temp.Path()).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// A save that fails on any track, or is cancelled, ends without a file: the pair it would have
// replaced stays byte for byte, and no temporary is left.

struct FailureCase {
  const char* name;
  void (*spoil)(const fs::path& folder);  // done after the tracks were added
  const char* named;                       // the file the box names; nullptr: no box (a cancel)
  long cancelAfterPumps = -1;
};

class AudioFailureTest : public AudioImageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AudioFailureTest, LeavesTheOldPairAsItWas) {
  const FailureCase& c = GetParam();
  test::WriteFileBytes(At("out.bin"), "old bin");
  test::WriteFileBytes(At("out.cue"), "old cue");
  AddWave("first.wav", test::Samples(20 << 20, 1));
  AddTrack(test::MakeMp3(At("song.mp3"), 8));
  AddWave("last.wav", test::Samples(5000, 3));
  c.spoil(temp.Path());
  if (fs::exists(At("empty.wav"))) AddTrack(At("empty.wav"));
  const auto before = test::FolderFiles(temp.Path());
  interaction.cancelAfterPumps = c.cancelAfterPumps;

  EXPECT_FALSE(project.SaveAudioImage(Path("out.cue")));
  EXPECT_EQ(test::FolderFiles(temp.Path()), before);
  if (c.named) {
    ASSERT_EQ(interaction.boxes.size(), 1u) << Boxes();
    EXPECT_NE(interaction.boxes[0].text.find(Path(c.named)), std::string::npos) << Boxes();
  } else {
    EXPECT_TRUE(interaction.boxes.empty()) << Boxes();
  }
  EXPECT_EQ(interaction.progress.back(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioFailureTest,
    ::testing::Values(
        FailureCase{"WavDeleted", [](const fs::path& f) { fs::remove(f / "last.wav"); }, "last.wav"},
        FailureCase{"WavChangedLength",
                    [](const fs::path& f) { test::WriteWave(f / "last.wav", test::Samples(9000, 3)); }, "last.wav"},
        FailureCase{"WavNoLongerAWav", [](const fs::path& f) { test::WriteFileBytes(f / "first.wav", "text"); },
                    "first.wav"},
        FailureCase{"Mp3CutToGarbage",
                    [](const fs::path& f) { test::WriteFileBytes(f / "song.mp3", std::string(300, '\x55')); },
                    "song.mp3"},
        FailureCase{"WavOfNoSamples", [](const fs::path& f) { test::WriteWave(f / "empty.wav", ""); }, "empty.wav"},
        FailureCase{"CancelWhileCopying", [](const fs::path&) {}, nullptr, 5},
        FailureCase{"CancelWhileDecoding", [](const fs::path&) {}, nullptr, 9}),
    [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------------------------
// Decoded tracks are written at the places their lengths as added give them; one that decodes
// to another length (its file changed since) moves every later track, which is then written
// again at its true place.

class FakeSource final : public PcmSource {
 public:
  explicit FakeSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(uint8_t* buffer, std::size_t size) override {
    const std::size_t n = std::min<std::size_t>(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

struct MiscountCase {
  const char* name;
  int32_t countedSectors;
  uint64_t decodedBytes;
};

class MiscountedTrackTest : public AudioImageTest, public ::testing::WithParamInterface<MiscountCase> {};

TEST_P(MiscountedTrackTest, LaterTracksMoveToTheirTruePlace) {
  const MiscountCase& c = GetParam();
  const std::string a = test::Samples(c.decodedBytes, 1), b = test::Samples(3 * kAudioSector - 10, 2);
  const std::string wave = test::Samples(5 * kAudioSector, 3);
  const PcmSourceFactory sources = [&](const std::string& file) -> std::unique_ptr<PcmSource> {
    return std::make_unique<FakeSource>(file.ends_with("a.mp3") ? a : b);
  };
  const auto decoded = [&](const char* name, int32_t sectors, int32_t gap) {
    project.FTracks.push_back(std::make_unique<TMyTrack>(
        TMyTrack{.Session = 1, .Mode = kModeAudio, .Length = sectors, .SourcePath = Path(name), .Pregap = gap}));
  };
  // Gaps in front of the later tracks, which move with them.
  decoded("a.mp3", c.countedSectors, 0);
  AddWave("w.wav", wave);
  ASSERT_TRUE(project.SetAudioTrackGap(project.FTracks[1].get(), 1));
  decoded("b.mp3", 3, 2);

  std::vector<uint64_t> sectors;
  {
    OutputFile bin(Path("out.bin"));
    sectors = AudioBinWriter(project, bin, sources).WriteAudioBin();
    bin.Publish();
  }
  const auto silence = [](uint64_t sectorCount) { return std::string(sectorCount * kAudioSector, '\0'); };
  EXPECT_TRUE(test::ReadFileBytes(At("out.bin")) ==
              test::PaddedToSector(a) + silence(1) + wave + silence(2) + test::PaddedToSector(b));
  EXPECT_EQ(sectors, (std::vector<uint64_t>{(c.decodedBytes + kAudioSector - 1) / kAudioSector, 1 + 5, 2 + 3}));
}

INSTANTIATE_TEST_SUITE_P(Cases, MiscountedTrackTest,
                         ::testing::Values(MiscountCase{"Longer", 10, 12 * kAudioSector + 7},
                                           MiscountCase{"Shorter", 12, 10 * kAudioSector - 5},
                                           MiscountCase{"SameSectors", 10, 10 * kAudioSector - 300}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------------------------
// Other people's tools: bchunk splits the pair into the very samples of the sources (WAV as
// they are, MP3 as mpg123 decodes them with the resampler libmpg123 decodes with, each padded
// to a sector); cd-info reads an audio disc
// of the right tracks at the right sectors.

TEST_F(AudioImageTest, OtherToolsReadTheTracksBack) {
  const std::vector<fs::path> sources = {
      test::MakeWave(At("tone.wav"), 2.5),
      test::MakeMp3(At("cbr.mp3"), 3, 44100, 2, {"-b", "128"}),
      test::MakeMp3(At("vbr mono 22k.mp3"), 2, 22050, 1, {"-V", "4"}),
      test::MakeWave(At("short.wav"), 0.3),
      test::MakeMp3(At("tagged.mp3"), 1, 44100, 2, {"--id3v2-only", "--tc", std::string(5000, 'x')}),
  };
  for (const fs::path& source : sources) AddTrack(source);
  ASSERT_TRUE(project.SaveAudioImage(Path("disc.cue"))) << Boxes();

  std::vector<std::string> expected;
  for (const fs::path& source : sources) {
    if (source.extension() == ".wav") {
      expected.push_back(test::PaddedToSector(test::ReadBytes(source, 44)));
      continue;
    }
    const test::CommandResult decoded = test::RunCommand({"mpg123", "-q", "-s", "-r", "44100", "--resample", "NtoM", "--stereo", source.string()});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.Describe();
    expected.push_back(test::PaddedToSector(decoded.out));
  }
  const std::vector<std::string> split = BchunkTracks(At("disc.bin"), At("disc.cue"), At("split"));
  ASSERT_EQ(split.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(split[i].size(), expected[i].size()) << sources[i];
    EXPECT_TRUE(split[i] == expected[i]) << sources[i];
  }

  std::vector<std::pair<std::string, int>> seen = CdInfoTracks(At("disc.cue"));
  std::vector<std::pair<std::string, int>> want;
  int start = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    start += i == 0 ? 0 : 150;  // the usual gap in front of every track but the first
    want.emplace_back("audio", start);
    EXPECT_EQ(project.FTracks[i]->Length, static_cast<int32_t>(expected[i].size() / kAudioSector));
    start += static_cast<int>(expected[i].size() / kAudioSector);
  }
  want.emplace_back("leadout", start);
  EXPECT_EQ(seen, want);
}

}  // namespace
}  // namespace voluminar

namespace voluminar {
namespace {

// The texts and gaps of a sheet as other people's readers take them: cd-info shows them as
// CD-TEXT and puts each track after its gap; cdrdao's reader takes the gaps as pregaps. A
// double quote, which neither reader can take inside a text, reaches them as a single one.
TEST_F(AudioImageTest, OtherToolsReadTitlesPerformersAndGaps) {
  for (const char* name : {"one.wav", "two.wav", "three.wav"}) AddWave(name, test::Samples(75 * kAudioSector, 1));
  project.FAlbumTitle = "Say \"Hi\"";
  project.FAlbumPerformer = "The Band";
  project.FTracks[0]->Performer = "Soloist";
  project.FTracks[1]->Title = "Second \"Song\"";
  ASSERT_TRUE(project.SetAudioTrackGap(project.FTracks[2].get(), 0));
  ASSERT_TRUE(project.SaveAudioImage(Path("disc.cue"))) << Boxes();

  EXPECT_EQ(CdInfoTracks(At("disc.cue")),
            (std::vector<std::pair<std::string, int>>{{"audio", 0}, {"audio", 225}, {"audio", 300}, {"leadout", 375}}));
  const test::CommandResult info = test::RunCommand({"cd-info", "--no-header", "--no-device-info", "--cue-file", Path("disc.cue")});
  for (const char* text : {"CD-TEXT for Disc:\n\tTITLE: Say 'Hi'\n\tPERFORMER: The Band\n",
                                  "CD-TEXT for Track  1:\n\tTITLE: one\n\tPERFORMER: Soloist\n",
                                  "CD-TEXT for Track  2:\n\tTITLE: Second 'Song'\n", "CD-TEXT for Track  3:\n\tTITLE: three\n"})
    EXPECT_NE(info.out.find(text), std::string::npos) << text << info.out;

  const test::CommandResult toc = test::RunCommand({"cdrdao", "show-toc", "disc.cue"}, temp.Path());
  ASSERT_EQ(toc.exitCode, 0) << toc.Describe();
  const std::string all = toc.out + toc.err;
  static const std::regex trackLine(R"(TRACK\s+(\d+)\s+Mode AUDIO:)");
  static const std::regex pregapLine(R"(PREGAP\s+\d\d:\d\d:\d\d\(\s*(\d+)\))");
  static const std::regex startLine(R"(START\s+\d\d:\d\d:\d\d\(\s*(\d+)\))");
  std::vector<std::vector<int>> tracks;  // number, pregap, start
  std::istringstream lines(all);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, trackLine)) tracks.push_back({std::stoi(m[1]), 0, -1});
    else if (!tracks.empty() && std::regex_search(line, m, pregapLine)) tracks.back()[1] = std::stoi(m[1]);
    else if (!tracks.empty() && std::regex_search(line, m, startLine)) tracks.back()[2] = std::stoi(m[1]);
  }
  EXPECT_EQ(tracks, (std::vector<std::vector<int>>{{1, 0, 0}, {2, 150, 225}, {3, 0, 300}})) << all;
}

}  // namespace
}  // namespace voluminar
