// Audio images opened and saved again: cue sheets of rippers (gaps, one data file or one for
// each track), NRG images (with and without sub-channel data), CD-Extra discs whose data track
// the audio project leaves out, saves over the opened image and under a new name, and opened
// files that changed on disk.

#include <gtest/gtest.h>

#include <unistd.h>

#include "core/audio/audio_test_support.h"
#include "core/reader/bcd.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::AudioTest;
using test::kAudioSector;

// ---------------------------------------------------------------------------------------------
// A disc-at-once NRG (second version of the format) of audio tracks, written by hand: each
// track's gap and data, then the cue points, the track table and the footer.

struct NrgTrackPart {
  std::string gap;   // samples in front of index 1
  std::string data;  // from index 1 on
};

std::string Be(uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
  return out;
}
std::string Chunk(const std::string& id, const std::string& body) { return id + Be(body.size(), 4) + body; }
char Bcd(int value) { return static_cast<char>((value / 10) << 4 | value % 10); }
std::string CuePoint(int track, int index, int32_t lba) {
  return std::string{'\x01', track == 0xAA ? '\xAA' : Bcd(track), Bcd(index), '\0'} + Be(static_cast<uint32_t>(lba), 4);
}

// With subChannel every sector carries 96 bytes of sub-channel data after its 2352 (mode 0x10).
std::string AudioNrg(const std::vector<NrgTrackPart>& tracks, bool subChannel) {
  const uint64_t sectorSize = subChannel ? 2448 : kAudioSector;
  const auto stored = [&](const std::string& samples) {
    if (!subChannel) return samples;
    std::string out;
    for (std::size_t at = 0; at < samples.size(); at += kAudioSector) out += samples.substr(at, kAudioSector) + std::string(96, '\xEE');
    return out;
  };
  std::string file, cue = CuePoint(0, 0, -150), entries;
  int32_t lba = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const int32_t gapSectors = static_cast<int32_t>(tracks[i].gap.size() / kAudioSector);
    const uint64_t index0 = file.size();
    file += stored(tracks[i].gap);
    const uint64_t index1 = file.size();
    file += stored(tracks[i].data);
    lba += gapSectors;
    cue += CuePoint(static_cast<int>(i + 1), 0, lba - gapSectors) + CuePoint(static_cast<int>(i + 1), 1, lba);
    lba += static_cast<int32_t>(tracks[i].data.size() / kAudioSector);
    entries += std::string(12, '\0') + Be(sectorSize, 2) + static_cast<char>(subChannel ? 0x10 : 0x07) + std::string(3, '\0') +
               Be(index0, 8) + Be(index1, 8) + Be(file.size(), 8);
  }
  cue += CuePoint(0xAA, 1, lba);
  const std::string body = std::string(16, '\0') + '\x01' + static_cast<char>(tracks.size()) + entries;
  const std::string chunks = Chunk("CUEX", cue) + Chunk("DAOX", Be(body.size() + 4, 4) + body) +
                             Chunk("SINF", Be(tracks.size(), 4)) + Chunk("MTYP", Be(1, 4)) + Chunk("END!", "");
  const uint64_t tableStart = file.size();
  return file + chunks + "NER5" + Be(tableStart, 8);
}

std::string Sectors(uint64_t count, uint8_t seed) { return test::Samples(count * kAudioSector, seed); }

// ---------------------------------------------------------------------------------------------
// Each image re-saved under a new name: the new .bin holds every sample of every track, gaps
// included, and the sheet marks each gap with INDEX 00.

struct ResaveCase {
  const char* name;
  // Writes the image into the folder; returns the file to open and the samples the saved
  // .bin must hold.
  std::pair<std::string, std::string> (*make)(const fs::path& folder);
  std::vector<std::string> indexLines;  // the saved sheet's, after each TRACK line
  int64_t tracks;
  // The album's TITLE and PERFORMER and track 1's TITLE of the ripper's sheet, kept.
  bool titled = false;
};

std::pair<std::string, std::string> RipperOneBin(const fs::path& folder) {
  const std::string bin = Sectors(150, 1) + Sectors(300, 2) + Sectors(75, 3) + Sectors(200, 4) + Sectors(100, 5);
  test::WriteFileBytes(folder / "album.bin", bin);
  test::WriteLines(folder / "album.cue",
                   {"REM GENRE Rock", "PERFORMER \"Someone\"", "TITLE \"Album\"", "FILE \"album.bin\" BINARY",
                    "  TRACK 01 AUDIO", "    TITLE \"One\"", "    INDEX 00 00:00:00", "    INDEX 01 00:02:00",
                    "  TRACK 02 AUDIO", "    FLAGS DCP", "    INDEX 00 00:06:00", "    INDEX 01 00:07:00",
                    "  TRACK 03 AUDIO", "    INDEX 01 00:09:50"});
  return {(folder / "album.cue").string(), bin};
}

// One file for each track, its gap at its own start; the last file ends inside its last sector.
std::pair<std::string, std::string> RipperBinPerTrack(const fs::path& folder) {
  const std::string one = Sectors(150 + 300, 1), two = Sectors(75 + 200, 2), three = Sectors(100, 3).substr(100);
  test::WriteFileBytes(folder / "01 One.bin", one);
  test::WriteFileBytes(folder / "02 Two.bin", two);
  test::WriteFileBytes(folder / "03 Three.bin", three);
  test::WriteLines(folder / "album.cue",
                   {"FILE \"01 One.bin\" BINARY", "  TRACK 01 AUDIO", "    INDEX 00 00:00:00", "    INDEX 01 00:02:00",
                    "FILE \"02 Two.bin\" BINARY", "  TRACK 02 AUDIO", "    INDEX 00 00:00:00", "    INDEX 01 00:01:00",
                    "FILE \"03 Three.bin\" BINARY", "  TRACK 03 AUDIO", "    INDEX 01 00:00:00"});
  return {(folder / "album.cue").string(), one + two + three + std::string(100, '\0')};
}

std::pair<std::string, std::string> NrgWithGaps(const fs::path& folder) {
  const std::vector<NrgTrackPart> parts = {{Sectors(150, 1), Sectors(300, 2)}, {Sectors(75, 3), Sectors(200, 4)},
                                           {"", Sectors(100, 5)}};
  test::WriteFileBytes(folder / "album.nrg", AudioNrg(parts, false));
  std::string all;
  for (const NrgTrackPart& part : parts) all += part.gap + part.data;
  return {(folder / "album.nrg").string(), all};
}

std::pair<std::string, std::string> NrgWithSubChannel(const fs::path& folder) {
  const std::vector<NrgTrackPart> parts = {{Sectors(150, 1), Sectors(300, 2)}, {Sectors(75, 3), Sectors(200, 4)},
                                           {"", Sectors(100, 5)}};
  test::WriteFileBytes(folder / "album.nrg", AudioNrg(parts, true));
  std::string all;
  for (const NrgTrackPart& part : parts) all += part.gap + part.data;
  return {(folder / "album.nrg").string(), all};
}

// The standard three tracks of the images above, their gaps where the images have them.
const std::vector<std::string> kGappedIndexes = {"INDEX 00 00:00:00", "INDEX 01 00:02:00", "INDEX 00 00:06:00",
                                                 "INDEX 01 00:07:00", "INDEX 01 00:09:50"};

std::pair<std::string, std::string> LongTrack(const fs::path& folder) {
  const std::string bin = Sectors(1013, 9);
  test::WriteFileBytes(folder / "long.bin", bin);
  test::WriteLines(folder / "long.cue", {"FILE \"long.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"});
  return {(folder / "long.cue").string(), bin};
}

class ResaveTest : public AudioTest, public ::testing::WithParamInterface<ResaveCase> {};

TEST_P(ResaveTest, EverySampleAndEveryGapIsKept) {
  const ResaveCase& c = GetParam();
  fs::create_directories(At("image"));
  const auto [opened, samples] = c.make(At("image"));
  ASSERT_TRUE(project.OpenImage(opened)) << Boxes();
  ASSERT_EQ(project.FKind, kKindAudio);
  EXPECT_EQ(project.FTotalSize, static_cast<int64_t>(samples.size()));
  EXPECT_EQ(static_cast<int64_t>(project.FTracks.size()), c.tracks);
  const auto before = test::FolderFiles(At("image"));

  ASSERT_TRUE(project.SaveAudioImage(Path("new.cue"))) << Boxes();
  EXPECT_TRUE(interaction.boxes.empty()) << Boxes();
  EXPECT_TRUE(test::ReadFileBytes(At("new.bin")) == samples);
  EXPECT_EQ(test::FolderFiles(At("image")), before);

  std::string sheet = c.titled ? "TITLE \"Album\"\r\nPERFORMER \"Someone\"\r\n" : "";
  sheet += "FILE \"new.bin\" BINARY\r\nREM SESSION 01\r\n";
  std::size_t line = 0;
  for (int track = 1; track <= c.tracks; ++track) {
    sheet += "   TRACK 0" + std::to_string(track) + " AUDIO\r\n";
    if (c.titled && track == 1) sheet += "      TITLE \"One\"\r\n";
    do sheet += "      " + c.indexLines[line] + "\r\n";
    while (!c.indexLines[line++].starts_with("INDEX 01"));
  }
  EXPECT_EQ(test::ReadFileBytes(At("new.cue")), sheet);

  // Saved again from the saved image, nothing changes.
  test::ScriptedInteraction quiet;
  TCindervale reopened(quiet);
  ASSERT_TRUE(reopened.OpenImage(Path("new.cue")));
  ASSERT_TRUE(reopened.SaveAudioImage(Path("again.cue"))) << ::testing::PrintToString(quiet.Texts());
  EXPECT_TRUE(test::ReadFileBytes(At("again.bin")) == samples);
  std::string renamed = sheet;
  renamed.replace(renamed.find("new.bin"), 7, "again.bin");
  EXPECT_EQ(test::ReadFileBytes(At("again.cue")), renamed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResaveTest,
                         ::testing::Values(ResaveCase{"RipperOneBin", RipperOneBin, kGappedIndexes, 3, true},
                                           ResaveCase{"RipperBinPerTrack", RipperBinPerTrack, kGappedIndexes, 3},
                                           ResaveCase{"NrgWithGaps", NrgWithGaps, kGappedIndexes, 3},
                                           ResaveCase{"NrgWithSubChannel", NrgWithSubChannel, kGappedIndexes, 3},
                                           ResaveCase{"TrackOf1013Sectors", LongTrack, {"INDEX 01 00:00:00"}, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------------------------
// Saving over the opened image: the same two names, the sheet naming the .bin, nothing else
// left beside them. A save under a new name leaves the old pair as it was.

class OpenedAudioImageTest : public AudioTest {
 protected:
  // x.cue over x.bin: two tracks, the second with a gap.
  std::string MakePair() {
    const std::string bin = Sectors(200, 1) + Sectors(75, 2) + Sectors(100, 3);
    test::WriteFileBytes(At("x.bin"), bin);
    test::WriteLines(At("x.cue"), {"FILE \"x.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO",
                                   "INDEX 00 00:02:50", "INDEX 01 00:03:50"});
    return bin;
  }
};

TEST_F(OpenedAudioImageTest, SavedOverItselfUnderTheSameNames) {
  const std::string bin = MakePair();
  const std::string sheet =
      "FILE \"x.bin\" BINARY\r\nREM SESSION 01\r\n   TRACK 01 AUDIO\r\n      INDEX 01 00:00:00\r\n"
      "   TRACK 02 AUDIO\r\n      INDEX 00 00:02:50\r\n      INDEX 01 00:03:50\r\n";
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(project.OpenImage(Path("x.cue"))) << Boxes();
    ASSERT_TRUE(project.SaveAudioImage(Path("x.cue"))) << Boxes();
    EXPECT_TRUE(interaction.boxes.empty()) << Boxes();
    const auto files = test::FolderFiles(temp.Path());
    ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);  // nothing else, no temporary
    EXPECT_TRUE(files.at("x.bin") == bin) << round;
    EXPECT_EQ(files.at("x.cue"), sheet) << round;
  }
}

TEST_F(OpenedAudioImageTest, SavedUnderANewNameKeepsTheOldPair) {
  const std::string bin = MakePair();
  ASSERT_TRUE(project.OpenImage(Path("x.cue")));
  const auto before = test::FolderFiles(temp.Path());
  ASSERT_TRUE(project.SaveAudioImage(Path("y.cue"))) << Boxes();
  auto after = test::FolderFiles(temp.Path());
  EXPECT_TRUE(after.at("y.bin") == bin);
  EXPECT_TRUE(after.at("y.cue").starts_with("FILE \"y.bin\" BINARY\r\n"));
  after.erase("y.bin");
  after.erase("y.cue");
  EXPECT_EQ(after, before);
}

// The opened .bin replaced by another file since it was opened: a save over it is refused; a
// save elsewhere copies the audio as it was opened.
TEST_F(OpenedAudioImageTest, ReplacedOnDiskSinceOpened) {
  const std::string bin = MakePair();
  ASSERT_TRUE(project.OpenImage(Path("x.cue")));
  test::WriteFileBytes(At("other.bin"), std::string(bin.size(), 'z'));
  fs::rename(At("other.bin"), At("x.bin"));
  const auto before = test::FolderFiles(temp.Path());

  EXPECT_FALSE(project.SaveAudioImage(Path("x.cue")));
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_NE(interaction.boxes[0].text.find("changed on disk since it was opened"), std::string::npos) << Boxes();
  EXPECT_EQ(test::FolderFiles(temp.Path()), before);

  ASSERT_TRUE(project.SaveAudioImage(Path("y.cue"))) << Boxes();
  EXPECT_TRUE(test::ReadFileBytes(At("y.bin")) == bin);
}

// The opened .bin cut short since it was opened: its tracks cannot be read whole, which is an
// error, not silence; nothing is written.
TEST_F(OpenedAudioImageTest, CutShortSinceOpened) {
  MakePair();
  ASSERT_TRUE(project.OpenImage(Path("x.cue")));
  ASSERT_EQ(::truncate(Path("x.bin").c_str(), 250 * kAudioSector), 0);
  const auto before = test::FolderFiles(temp.Path());

  EXPECT_FALSE(project.SaveAudioImage(Path("y.cue")));
  EXPECT_EQ(test::FolderFiles(temp.Path()), before);
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_NE(interaction.boxes[0].text.find(Path("x.bin")), std::string::npos) << Boxes();
  EXPECT_NE(interaction.boxes[0].text.find("track 2"), std::string::npos) << Boxes();
}

// ---------------------------------------------------------------------------------------------
// A CD-Extra: audio in the first session, a data track in the second. The audio project holds
// the audio; a save over the image would lose the data and is refused; a new image says what
// it leaves out.

TEST_F(OpenedAudioImageTest, CdExtraDataTrackIsLeftOutAndNamed) {
  const std::string audio = Sectors(200, 1) + Sectors(100, 2);
  test::WriteFileBytes(At("x.bin"), audio + std::string(300 * kAudioSector, '\x33'));
  test::WriteLines(At("x.cue"), {"FILE \"x.bin\" BINARY", "REM SESSION 01", "TRACK 01 AUDIO", "INDEX 01 00:00:00",
                                 "TRACK 02 AUDIO", "INDEX 01 00:02:50", "REM SESSION 02", "TRACK 03 MODE2/2352",
                                 "INDEX 01 00:04:00"});
  ASSERT_TRUE(project.OpenImage(Path("x.cue"))) << Boxes();
  EXPECT_EQ(project.FKind, kKindAudio);
  ASSERT_EQ(project.FTracks.size(), 2u);
  EXPECT_EQ(project.FLeftOutTracks, "track 3 (mode 2 data)");
  EXPECT_EQ(project.FTotalSize, static_cast<int64_t>(audio.size()));
  const auto before = test::FolderFiles(temp.Path());

  EXPECT_FALSE(project.SaveAudioImage(Path("x.cue")));
  EXPECT_EQ(test::FolderFiles(temp.Path()), before);
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, test::Box::Kind::Error);
  EXPECT_NE(interaction.boxes[0].text.find("track 3 (mode 2 data)"), std::string::npos) << Boxes();

  interaction.boxes.clear();
  ASSERT_TRUE(project.SaveAudioImage(Path("y.cue"))) << Boxes();
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, test::Box::Kind::Warning);
  EXPECT_NE(interaction.boxes[0].text.find("track 3 (mode 2 data)"), std::string::npos) << Boxes();
  EXPECT_TRUE(test::ReadFileBytes(At("y.bin")) == audio);

  // What was left out belongs to that image only.
  ASSERT_TRUE(project.OpenImage(Path("y.cue")));
  EXPECT_EQ(project.FLeftOutTracks, "");
  ASSERT_TRUE(project.OpenImage(Path("x.cue")));
  ASSERT_TRUE(project.NewProject(kKindAudio));
  EXPECT_EQ(project.FLeftOutTracks, "");
}

}  // namespace
}  // namespace voluminar
