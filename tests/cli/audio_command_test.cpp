// `voluminar-cli audio` run as a program: images from WAV and MP3 files read back by cd-info
// and cut by bchunk, tracks that are refused, a Ctrl-C in the middle of the save.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

Strings operator+(Strings left, const Strings& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

std::string Le32(uint32_t value) {
  return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// Puts a LIST chunk of odd size (with its pad byte) between the format and the samples, as
// taggers do: no byte of it may reach the image.
void WithListChunk(const fs::path& wave) {
  const std::string bytes = test::ReadFileBytes(wave);
  const std::string samples = test::WaveSamples(wave);
  const std::string format = bytes.substr(12, 24);  // sox's "fmt " chunk of 16 bytes
  const std::string body = "WAVE" + format + "LIST" + Le32(5) + "INFOx" + '\0' + "data" +
                           Le32(static_cast<uint32_t>(samples.size())) + samples;
  test::WriteFileBytes(wave, "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body);
}

class CliAudio : public ::testing::Test {
 protected:
  test::TempTree tree;
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }
};

TEST_F(CliAudio, TracksLieWhereTheSheetSaysAndHoldTheSourcesSamples) {
  // 1.5 s is 112.5 sectors: the first track ends in a sector filled up with silence.
  test::MakeWave(At("first.wav"), 1.5);
  test::MakeMp3(At("second.mp3"), 2, 22050, 1, {"-V", "4"});
  WithListChunk(test::MakeWave(At("third.wav"), 1));
  const auto made = RunCli({"audio", "-o", At("disc.cue"), At("first.wav"), At("second.mp3"), At("third.wav")});
  ASSERT_EQ(made.status, 0) << made.err;

  const std::string sources[] = {test::WaveSamples(At("first.wav")), test::Mpg123Samples(At("second.mp3")),
                                 test::WaveSamples(At("third.wav"))};
  std::vector<CdInfoTrack> expected;
  uint64_t start = 0;
  for (int i = 0; i < 3; ++i) {
    start += i == 0 ? 0 : 150;  // the usual gap of 2 seconds in front of all but the first
    expected.push_back({i + 1, start, "audio"});
    start += test::ToWholeSectors(sources[i]).size() / kCdSector;
  }
  expected.push_back({170, start, "leadout"});
  EXPECT_EQ(test::CdInfoTracks(At("disc.cue")), expected);
  EXPECT_EQ(fs::file_size(At("disc.bin")), start * kCdSector);

  const std::vector<std::string> cut = test::BchunkTracks(At("disc.bin"), At("disc.cue"), At("cut"));
  ASSERT_EQ(cut.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_TRUE(cut[i] == test::ToWholeSectors(sources[i])) << cut[i].size() << " bytes against " << sources[i].size();
  }
  EXPECT_NE(made.err.find("wrote 3 tracks, " + test::MsfText(start).substr(0, 8)), npos) << made.err;
  EXPECT_NE(made.err.find(At("disc.bin") + " and " + At("disc.cue")), npos) << made.err;
}

// Today's music as it comes: FLAC, Opus, Vorbis, a 24-bit 96 kHz WAV and a mono MP3 make
// one image, its tracks as long as their files, and the same bytes at every run (the dither
// is no chance).
TEST_F(CliAudio, TracksOfEveryKindMakeOneImageWithTheSameBytesEachRun) {
  test::MakeWave(At("hires.wav"), 0.6, {"-r", "96000", "-b", "24"});
  test::MakeWave(At("flac.wav"), 0.5, {"-r", "48000", "-c", "1"});
  test::MakeWave(At("lossy.wav"), 0.4);
  for (const std::vector<std::string>& encode :
       {std::vector<std::string>{"flac", "--silent", "-o", At("a.flac"), At("flac.wav")},
        {"opusenc", "--quiet", At("lossy.wav"), At("b.opus")},
        {"oggenc", "-Q", "-o", At("c.ogg"), At("lossy.wav")}}) {
    const test::CommandResult made = test::RunCommand(encode);
    ASSERT_EQ(made.exitCode, 0) << made.Describe();
  }
  ASSERT_FALSE(test::MakeMp3(At("d.mp3"), 0.5, 22050, 1).empty());
  const std::vector<std::string> tracks = {At("a.flac"), At("b.opus"), At("c.ogg"), At("hires.wav"), At("d.mp3")};

  std::vector<std::string> args = {"audio", "--gap", "0", "-o", At("first.cue")};
  args.insert(args.end(), tracks.begin(), tracks.end());
  const auto first = RunCli(args);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.err.find("wrote 5 tracks"), npos) << first.err;
  args[4] = At("second.cue");
  ASSERT_EQ(RunCli(args).status, 0);
  EXPECT_TRUE(test::ReadFileBytes(At("first.bin")) == test::ReadFileBytes(At("second.bin")));

  // Half a second at 48 kHz, 0.4 s of Opus and Vorbis, 0.6 s at 96 kHz: sectors of 1/75 s.
  const std::vector<test::CdInfoTrack> listed = test::CdInfoTracks(At("first.cue"));
  ASSERT_EQ(listed.size(), 6u);
  const int lengths[] = {38, 30, 30, 45};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(listed[i + 1].lsn - listed[i].lsn, static_cast<uint64_t>(lengths[i])) << "track " << i + 1;
}

// The person asked for every track: one that cannot be taken stops the image, each reason is
// told, and nothing is written, not even over the files an earlier run left.
TEST_F(CliAudio, ARefusedTrackIsNamedAndNoImageIsWritten) {
  test::MakeWave(At("good.wav"), 0.5);
  test::WriteFileBytes(At("noise.flac"), std::string(5000, 'n'));
  test::WriteFileBytes(At("text.mp3"), std::string(5000, 't'));
  test::WriteFileBytes(At("notes.txt"), "not audio");
  // Half a second of its samples gone, as from a copy that stopped early.
  test::MakeWave(At("cut.wav"), 1);
  fs::resize_file(At("cut.wav"), fs::file_size(At("cut.wav")) - 88200);
  const struct {
    std::string track;
    std::string said;  // a part of the error
  } cases[] = {
      {At("gone.wav"), "gone.wav"},
      {At("noise.flac"), "'" + At("noise.flac") + "' can't be read as sound: Format not recognised."},
      {At("text.mp3"), "text.mp3"},
      {At("cut.wav"), "'" + At("cut.wav") + "' is cut short: its data chunk promises 176400 bytes of samples, the file "
                      "holds 88200; 88200 bytes (0.50 seconds) are missing."},
      {At("notes.txt"), "'" + At("notes.txt") + "' is no track: only WAV, FLAC, Ogg Vorbis, Opus, AIFF and MP3 files can be"},
  };
  test::WriteFileBytes(At("disc.bin"), "an older bin");
  test::WriteFileBytes(At("disc.cue"), "an older cue");
  const Strings before = test::FileNames(tree.Path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.track);
    const auto run = RunCli({"audio", "-o", At("disc.cue"), At("good.wav"), c.track, At("good.wav")});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("error: "), npos) << run.err;
    EXPECT_NE(run.err.find(c.said), npos) << run.err;
    EXPECT_NE(run.err.find("no image was written"), npos) << run.err;
    EXPECT_EQ(test::FileNames(tree.Path()), before);
    EXPECT_EQ(test::ReadFileBytes(At("disc.bin")), "an older bin");
    EXPECT_EQ(test::ReadFileBytes(At("disc.cue")), "an older cue");
  }
  // Every refusal of one run is told, not only the first.
  const auto both = RunCli({"audio", "-o", At("disc.cue"), At("gone.wav"), At("notes.txt")});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.err.find("gone.wav"), npos) << both.err;
  EXPECT_NE(both.err.find("notes.txt"), npos) << both.err;
}

// An output that is, or leads to, one of the tracks would replace it with the image: refused,
// and the track stays as it was.
TEST_F(CliAudio, AnOutputThatIsATrackIsRefused) {
  test::MakeWave(At("a.wav"), 0.3);
  test::MakeWave(At("b.wav"), 0.2);
  const std::string a = test::ReadFileBytes(At("a.wav")), b = test::ReadFileBytes(At("b.wav"));
  const struct {
    const char* label;
    void (*prepare)(const fs::path& folder);
    std::string output;
  } cases[] = {
      {"bin a link", [](const fs::path& f) { fs::create_symlink("a.wav", f / "out.bin"); }, "out.bin"},
      {"cue a link", [](const fs::path& f) { fs::create_symlink(f / "b.wav", f / "out.cue"); }, "out.cue"},
      {"bin a hard link", [](const fs::path& f) { fs::create_hard_link(f / "b.wav", f / "out.bin"); }, "out.bin"},
      {"link to a link", [](const fs::path& f) {
         fs::create_symlink("a.wav", f / "step");
         fs::create_symlink("step", f / "out.cue");
       }, "out.cue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const char* name : {"out.bin", "out.cue", "step"}) fs::remove(At(name));
    c.prepare(tree.Path());
    const auto run = RunCli({"audio", "-o", At("out.cue"), At("a.wav"), At("b.wav")});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("'" + At(c.output) + "' is to be written, but it is the track"), npos) << run.err;
    EXPECT_EQ(test::ReadFileBytes(At("a.wav")), a);
    EXPECT_EQ(test::ReadFileBytes(At("b.wav")), b);
  }
}

TEST_F(CliAudio, CtrlCDuringTheSaveLeavesTheOldImageAndNoTemporary) {
  // A WAV of 400 MiB of silence, sparse: read at once, long enough to write that the Ctrl-C
  // lands in the middle.
  const uint32_t samples = 400u << 20;
  test::MakeWave(At("long.wav"), 0.1);
  const std::string format = test::ReadFileBytes(At("long.wav")).substr(12, 24);
  test::WriteFileBytes(At("long.wav"), "RIFF" + Le32(36 + samples) + "WAVE" + format + "data" + Le32(samples));
  fs::resize_file(At("long.wav"), 44 + uint64_t{samples});
  test::WriteFileBytes(At("disc.bin"), "an older bin");
  test::WriteFileBytes(At("disc.cue"), "an older cue");

  const auto run = RunCli({"audio", "-o", At("disc.cue"), At("long.wav")}, "voluminar-cli: 10%\n");
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_NE(run.err.find("stopped; no image was written"), npos) << run.err;
  EXPECT_EQ(test::FileNames(tree.Path()), (Strings{"disc.bin", "disc.cue", "long.wav"}));
  EXPECT_EQ(test::ReadFileBytes(At("disc.bin")), "an older bin");
  EXPECT_EQ(test::ReadFileBytes(At("disc.cue")), "an older cue");
}

// Titles from the tracks' tags and file names, the album from the first track's, and what
// the command line says over them; gaps for all tracks but the first, and one track's own.
TEST_F(CliAudio, TextsAndGapsComeFromTagsAndTheCommandLine) {
  test::MakeMp3(At("01.mp3"), 1);
  const auto tagged = test::RunCommand({"id3v2", "-2", "-t", "Opening", "-a", "The Band", "-A", "Live", At("01.mp3")});
  ASSERT_EQ(tagged.exitCode, 0) << tagged.Describe();
  test::MakeWave(At("02 Middle.wav"), 1);
  test::MakeWave(At("03 End.wav"), 1);
  const Strings tracks = {At("01.mp3"), At("02 Middle.wav"), At("03 End.wav")};

  const auto plain = RunCli(Strings{"audio", "-o", At("plain.cue")} + tracks);
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string sheet = test::ReadFileBytes(At("plain.cue"));
  for (const char* text : {"TITLE \"Live\"\r\nPERFORMER \"The Band\"\r\nFILE \"plain.bin\" BINARY\r\n",
                           "TRACK 01 AUDIO\r\n      TITLE \"Opening\"\r\n      PERFORMER \"The Band\"\r\n      INDEX 01 00:00:00\r\n",
                           "TRACK 02 AUDIO\r\n      TITLE \"02 Middle\"\r\n      INDEX 00 ",
                           "TRACK 03 AUDIO\r\n      TITLE \"03 End\"\r\n      INDEX 00 "})
    EXPECT_NE(sheet.find(text), npos) << text << "\n" << sheet;

  const auto told = RunCli(Strings{"audio", "-o", At("told.cue"), "--album", "Best Of", "--performer", "Us",
                                   "--track-title", "2=Encore", "--track-performer", "3=Guest", "--gap", "0",
                                   "--track-gap", "3=00:01:00"} + tracks);
  ASSERT_EQ(told.status, 0) << told.err;
  const std::string toldSheet = test::ReadFileBytes(At("told.cue"));
  const auto mp3Sectors = static_cast<int64_t>(test::ToWholeSectors(test::Mpg123Samples(At("01.mp3"))).size() / kCdSector);
  for (const std::string& text : {std::string("TITLE \"Best Of\"\r\nPERFORMER \"Us\"\r\nFILE"),
                                  "TRACK 02 AUDIO\r\n      TITLE \"Encore\"\r\n      INDEX 01 " + test::MsfText(mp3Sectors),
                                  "TITLE \"03 End\"\r\n      PERFORMER \"Guest\"\r\n      INDEX 00 " +
                                      test::MsfText(mp3Sectors + 75) + "\r\n      INDEX 01 " + test::MsfText(mp3Sectors + 150)})
    EXPECT_NE(toldSheet.find(text), npos) << text << "\n" << toldSheet;

  // What is not a track's number or a time is refused before anything is written.
  const struct {
    Strings options;
    const char* said;
  } wrong[] = {{{"--track-title", "4=Four"}, "--track-title 4=Four: give N=TEXT, N a track of the image (1 to 3)"},
               {{"--track-performer", "Solo"}, "--track-performer Solo: give N=TEXT"},
               {{"--gap", "soon"}, "--gap soon: give the seconds"},
               {{"--gap", "601"}, "--gap 601: give the seconds"},
               {{"--track-gap", "0=1"}, "--track-gap 0=1: give N=SECONDS"}};
  for (const auto& c : wrong) {
    const auto run = RunCli(Strings{"audio", "-o", At("wrong.cue")} + c.options + tracks);
    EXPECT_EQ(run.status, 2) << c.said;
    EXPECT_NE(run.err.find(c.said), npos) << run.err;
    EXPECT_FALSE(fs::exists(At("wrong.cue"))) << c.said;
  }
}

TEST_F(CliAudio, HelpSaysWhatTracksAreTakenAndShowsAnExample) {
  const auto top = RunCli({"--help"});
  EXPECT_NE(top.out.find("audio"), npos) << top.out;
  const auto help = RunCli({"audio", "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* topic : {"--output", "NAME.bin", "NAME.cue", "16-bit, stereo, 44,100 Hz", "WAVE_FORMAT_EXTENSIBLE",
                            "resampled", "99", "no image is", "Examples", "voluminar-cli audio -o"})
    EXPECT_NE(help.out.find(topic), npos) << topic;
  EXPECT_EQ(RunCli({"audio", At("a.wav")}).status, 2);  // no -o
  EXPECT_EQ(RunCli({"audio", "-o", At("disc.cue")}).status, 2);  // no track
}

}  // namespace
}  // namespace voluminar
