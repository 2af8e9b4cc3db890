// NRG images read by their chunk table: disc-at-once and track-at-once tables of both versions,
// data in every sector format, audio and mixed discs, and tables that lie. The NRG files are
// written here around images genisoimage made; cd-info (libcdio) reads the same files.

#include "core/reader/nrg_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "core/reader/bcd.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::Box;
using test::SectorFormat;

// ---------------------------------------------------------------------------------------------
// The fixture writer: track bytes one after another, then the chunk table and the footer.

enum class Table { DaoV2, DaoV1, TaoV2, TaoV1 };

struct TrackPart {
  uint8_t mode;        // the table's code: 0x00 Mode 1/2048, 0x05 Mode 1/2352, 0x07 audio ...
  uint16_t sectorSize;
  std::string data;    // from index 1 to the end
  int32_t startLba;    // disc address of index 1
  uint32_t gapSectors = 0;  // stored in front of index 1 (disc-at-once only)
  bool audio = false;
};

std::string Be(uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
  return out;
}
std::string Chunk(const std::string& id, const std::string& body) { return id + Be(body.size(), 4) + body; }
char Bcd(int value) { return static_cast<char>((value / 10) << 4 | value % 10); }

std::string CuePoint(bool v2, bool audio, int track, int index, int32_t lba) {
  std::string point{static_cast<char>(audio ? 0x01 : 0x41), track == 0xAA ? '\xAA' : Bcd(track), Bcd(index), '\0'};
  if (v2) return point + Be(static_cast<uint32_t>(lba), 4);
  const int frames = lba + 150;
  return point + '\0' + Bcd(frames / 4500) + Bcd(frames / 75 % 60) + Bcd(frames % 75);
}

std::string NrgFile(Table table, const std::vector<TrackPart>& tracks, const std::vector<uint32_t>& sessions) {
  const bool v2 = table == Table::DaoV2 || table == Table::TaoV2;
  const bool dao = table == Table::DaoV2 || table == Table::DaoV1;
  std::string file, cue, entries;
  cue += CuePoint(v2, tracks[0].audio, 0, 0, -150);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const TrackPart& t = tracks[i];
    const uint64_t index0 = file.size();
    file += std::string(uint64_t{t.gapSectors} * t.sectorSize, '\0');
    const uint64_t index1 = file.size();
    file += t.data;
    const int number = static_cast<int>(i) + 1;
    cue += CuePoint(v2, t.audio, number, 0, t.startLba - static_cast<int32_t>(t.gapSectors));
    cue += CuePoint(v2, t.audio, number, 1, t.startLba);
    if (dao) {
      const int w = v2 ? 8 : 4;
      entries += std::string(12, '\0') + Be(t.sectorSize, 2) + static_cast<char>(t.mode) + std::string(3, '\0') +
                 Be(index0, w) + Be(index1, w) + Be(file.size(), w);
    } else {
      entries += Be(index1, v2 ? 8 : 4) + Be(t.data.size(), v2 ? 8 : 4) + Be(t.mode, 4) + Be(t.startLba, 4) + Be(0, 4);
      if (v2) entries += Be(t.data.size() / t.sectorSize, 4);
    }
  }
  const TrackPart& last = tracks.back();
  cue += CuePoint(v2, last.audio, 0xAA, 1, last.startLba + static_cast<int32_t>(last.data.size() / last.sectorSize));
  std::string chunks;
  if (dao) {
    const std::string header = std::string(14, '\0') + std::string(2, '\0') + '\x01' + static_cast<char>(tracks.size());
    const std::string body = header + entries;
    chunks += Chunk(v2 ? "CUEX" : "CUES", cue) + Chunk(v2 ? "DAOX" : "DAOI", Be(body.size() + 4, 4) + body);
  } else {
    chunks += Chunk(v2 ? "ETN2" : "ETNF", entries);
  }
  for (uint32_t count : sessions) chunks += Chunk("SINF", Be(count, 4));
  chunks += Chunk("MTYP", Be(1, 4)) + Chunk("END!", "");
  const uint64_t tableStart = file.size();
  return file + chunks + (v2 ? "NER5" + Be(tableStart, 8) : "NERO" + Be(tableStart, 4));
}

// Blocks of a plain image in a sector format; Mode 1 raw with 96 zero bytes of sub-channel
// after each sector when subChannel.
std::string AsSectors(const std::string& blocks, SectorFormat format, const fs::path& scratch, bool subChannel = false) {
  fs::remove(scratch);
  test::WriteSectors(scratch, 0, format, blocks);
  std::string raw = test::ReadFileBytes(scratch);
  if (!subChannel) return raw;
  std::string withSub;
  for (std::size_t at = 0; at < raw.size(); at += 2352) withSub += raw.substr(at, 2352) + std::string(96, '\0');
  return withSub;
}

// Samples that differ from sector to sector, so a wrong offset shows.
std::string AudioSectors(uint32_t sectors, uint8_t seed) {
  std::string audio(uint64_t{sectors} * 2352, '\0');
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return audio;
}

// cd-info's track list: start sector of each track, then the lead-out's.
std::vector<int> CdInfoStarts(const fs::path& nrg) {
  const test::CommandResult run = test::RunCommand({"cd-info", "--no-device-info", "--nrg-file", nrg.string()});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  std::vector<int> starts;
  const std::regex line(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) )");
  std::istringstream lines(run.out);
  for (std::string text; std::getline(lines, text);)
    if (std::smatch m; std::regex_search(text, m, line)) starts.push_back(std::stoi(m[2]));
  return starts;
}

std::vector<int> OurStarts(const TCindervale& project) {
  std::vector<int> starts;
  for (const auto& track : project.FTracks)
    starts.push_back(BcdToInt(track->StartMinute) * 4500 + BcdToInt(track->StartSecond) * 75 + BcdToInt(track->StartFrame));
  const TMyTrack& last = *project.FTracks.back();
  starts.push_back(starts.back() + last.Length);
  return starts;
}

// A track-at-once file whose track table is renamed, so no chunk names a track.
std::string NoTrackTable(const std::string& iso) {
  std::string file = NrgFile(Table::TaoV2, {{0x00, 2048, iso, 0}}, {1});
  return file.replace(file.rfind("ETN2"), 4, "XXXX");
}

class NrgImageTest : public ::testing::Test {
 protected:
  test::TempTree temp;
  test::ScriptedInteraction interaction;
  TCindervale project{interaction};

  void SetUp() override { ASSERT_TRUE(project.NewProject(kKindData)); }
  fs::path At(const std::string& name) const { return temp.Path() / name; }

  // genisoimage -J -o a.iso src (the sample tree)
  std::string SampleIso() {
    if (!fs::exists(At("a.iso"))) {
      test::MakeSampleTree(At("src"));
      test::Genisoimage({"-J"}, At("src"), At("a.iso"));
    }
    return test::ReadFileBytes(At("a.iso"));
  }
  uint32_t SampleBlocks() { return static_cast<uint32_t>(SampleIso().size() / 2048); }
  fs::path Write(const std::string& name, const std::string& bytes) {
    test::WriteFileBytes(At(name), bytes);
    return At(name);
  }
  // The tree the project read, extracted, against what 7z extracts from the image itself.
  void ExpectTreeOf(const fs::path& iso) {
    EXPECT_EQ(test::ProjectListing(project), test::XorrisoListing(iso, true));
    fs::remove_all(At("out"));
    fs::remove_all(At("seen"));
    EXPECT_TRUE(project.ExtractTree(project.Root(), At("out").string(), 0));
    test::SevenZipExtract(iso, At("seen"));
    EXPECT_EQ(test::CompareFolders(At("seen"), At("out")), "");
  }
};

// ---------------------------------------------------------------------------------------------
// One data track in each table and sector format, alone or before audio: the tree and bytes of
// the image inside, the track list cd-info reads.

TEST_F(NrgImageTest, DataTrackInEveryTableAndFormat) {
  struct Case {
    const char* name;
    Table table;
    uint8_t mode;
    SectorFormat format;
    bool subChannel;
    uint32_t gap;
    bool audioAfter;
    uint16_t sectorSize;
    uint16_t userDataOffset;
    // cd-info 2.1 opens no track-at-once table of raw sectors, and takes the addresses of
    // version 1 cue points (minutes:seconds:frames in BCD) as plain numbers.
    bool cdInfoReadsIt = true;
  } cases[] = {
      {"disc-at-once v2, 150-sector gap stored", Table::DaoV2, 0x00, SectorFormat::Plain, false, 150, false, 2048, 0},
      {"disc-at-once v2 without gap", Table::DaoV2, 0x00, SectorFormat::Plain, false, 0, false, 2048, 0},
      {"disc-at-once v2, Mode 1 raw", Table::DaoV2, 0x05, SectorFormat::Mode1Raw, false, 0, false, 2352, 16},
      {"disc-at-once v2, Mode 2 raw", Table::DaoV2, 0x06, SectorFormat::Mode2Form1, false, 0, false, 2352, 24},
      {"disc-at-once v2, Mode 2 without header", Table::DaoV2, 0x03, SectorFormat::Mode2Headerless, false, 0, false, 2336, 8},
      {"disc-at-once v2, raw with sub-channel", Table::DaoV2, 0x0F, SectorFormat::Mode1Raw, true, 0, false, 2448, 16},
      {"disc-at-once v1, 150-sector gap stored", Table::DaoV1, 0x00, SectorFormat::Plain, false, 150, false, 2048, 0, false},
      {"disc-at-once v2, audio after the data", Table::DaoV2, 0x00, SectorFormat::Plain, false, 150, true, 2048, 0},
      {"disc-at-once v1, audio after the data", Table::DaoV1, 0x05, SectorFormat::Mode1Raw, false, 0, true, 2352, 16, false},
      {"track-at-once v1", Table::TaoV1, 0x00, SectorFormat::Plain, false, 0, false, 2048, 0},
      {"track-at-once v1, audio after the data", Table::TaoV1, 0x05, SectorFormat::Mode1Raw, false, 0, true, 2352, 16, false},
      {"track-at-once v2", Table::TaoV2, 0x00, SectorFormat::Plain, false, 0, false, 2048, 0},
  };
  const uint32_t blocks = SampleBlocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    interaction.boxes.clear();
    std::vector<TrackPart> tracks = {
        {c.mode, c.sectorSize, AsSectors(SampleIso(), c.format, At("scratch"), c.subChannel), 0, c.gap}};
    // Track-at-once tracks follow each other without a gap, as cd-info expects them.
    const bool tao = c.table == Table::TaoV1 || c.table == Table::TaoV2;
    if (c.audioAfter) tracks.push_back({0x07, 2352, AudioSectors(300, 1), static_cast<int32_t>(blocks + (tao ? 0 : 150)), tao ? 0u : 150u, true});
    const fs::path nrg = Write("disc.nrg", NrgFile(c.table, tracks, {static_cast<uint32_t>(tracks.size())}));

    ASSERT_TRUE(project.OpenImage(nrg.string())) << ::testing::PrintToString(interaction.Texts());
    EXPECT_TRUE(interaction.boxes.empty()) << ::testing::PrintToString(interaction.Texts());
    EXPECT_EQ(project.FSourceFormat, kSourceNrg);
    EXPECT_EQ(project.FKind, kKindData);
    EXPECT_EQ(project.FSectorSize, c.sectorSize);
    EXPECT_EQ(project.FUserDataOffset, c.userDataOffset);
    EXPECT_EQ(project.FTrackFileOffset, uint64_t{c.gap} * c.sectorSize);
    ASSERT_EQ(project.FTracks.size(), tracks.size());
    EXPECT_EQ(project.FTracks[0]->Length, static_cast<int32_t>(blocks));
    EXPECT_EQ(project.FTracks.back()->Mode, c.audioAfter ? uint8_t{kModeAudio} : project.FTracks[0]->Mode);
    ExpectTreeOf(At("a.iso"));
    if (c.cdInfoReadsIt) {
      EXPECT_EQ(OurStarts(project), CdInfoStarts(nrg));
    }
  }
}

// Saving reads the data through the track's place in the file, as extraction does.
TEST_F(NrgImageTest, SavedIsoHoldsTheTreeOfTheTrack) {
  const std::vector<TrackPart> tracks = {{0x00, 2048, SampleIso(), 0, 150},
                                         {0x07, 2352, AudioSectors(75, 3), static_cast<int32_t>(SampleBlocks() + 150), 150, true}};
  const fs::path nrg = Write("disc.nrg", NrgFile(Table::DaoV2, tracks, {2}));
  ASSERT_TRUE(project.OpenImage(nrg.string()));
  ASSERT_TRUE(project.SaveImage(At("copy.iso").string())) << ::testing::PrintToString(interaction.Texts());
  test::SevenZipExtract(At("a.iso"), At("seen"));
  test::SevenZipExtract(At("copy.iso"), At("copied"));
  EXPECT_EQ(test::CompareFolders(At("seen"), At("copied")), "");
}

// An audio-only disc opens as an audio image of its tracks, as a cue sheet of AUDIO tracks does.
TEST_F(NrgImageTest, AudioDiscOpensAsAnAudioImage) {
  const std::vector<TrackPart> tracks = {{0x07, 2352, AudioSectors(200, 1), 0, 150, true},
                                         {0x07, 2352, AudioSectors(100, 2), 350, 150, true}};
  const fs::path nrg = Write("audio.nrg", NrgFile(Table::DaoV2, tracks, {2}));
  const TDirRec* root = project.Root();

  ASSERT_TRUE(project.OpenImage(nrg.string())) << ::testing::PrintToString(interaction.Texts());
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_TRUE(interaction.trackQuestions.empty());
  EXPECT_EQ(project.FKind, kKindAudio);
  EXPECT_EQ(project.FTotalSize, (150 + 200 + 150 + 100) * 2352);  // each track's gap is saved with it
  EXPECT_EQ(project.Root(), root);  // no tree was read
  ASSERT_EQ(project.FTracks.size(), 2u);
  for (const auto& track : project.FTracks) EXPECT_EQ(track->Mode, kModeAudio);
  EXPECT_EQ(project.FTracks[0]->Length, 200);
  EXPECT_EQ(project.FTracks[1]->Length, 100);
  EXPECT_EQ(OurStarts(project), CdInfoStarts(nrg));
}

// Two data tracks of different sector formats: the track dialog offers both; the second one's
// descriptors, tree and boot image are read at its own place in the file, its blocks numbered
// on the disc.
TEST_F(NrgImageTest, ChosenSecondDataTrackGivesItsTree) {
  const int32_t second = static_cast<int32_t>(SampleBlocks()) + 150;
  fs::create_directories(At("src2/only in b"));
  test::WriteFileBytes(At("src2/only in b/b.txt"), "track two");
  test::WriteFileBytes(At("src2/boot.img"), std::string(6000, 'B'));
  // genisoimage -V SECOND -J -b boot.img -no-emul-boot -C 0,<second> -o b.iso src2
  test::Genisoimage({"-V", "SECOND", "-J", "-b", "boot.img", "-no-emul-boot", "-C", "0," + std::to_string(second)},
                    At("src2"), At("b.iso"));
  const std::vector<TrackPart> tracks = {
      {0x00, 2048, SampleIso(), 0, 150},
      {0x05, 2352, AsSectors(test::ReadFileBytes(At("b.iso")), SectorFormat::Mode1Raw, At("scratch")), second, 150}};
  const fs::path nrg = Write("disc.nrg", NrgFile(Table::DaoV2, tracks, {1, 1}));

  interaction.trackAnswers = {1};
  ASSERT_TRUE(project.OpenImage(nrg.string())) << ::testing::PrintToString(interaction.Texts());
  ASSERT_EQ(interaction.trackQuestions.size(), 1u);
  const std::vector<TrackChoice>& offered = interaction.trackQuestions[0];
  ASSERT_EQ(offered.size(), 4u);
  EXPECT_EQ(offered[0].text, "Session 01");
  EXPECT_EQ(offered[2].text, "Session 02");
  EXPECT_EQ(offered[3].text, "Track 02    " + test::MsfText(static_cast<uint64_t>(second)) + "    MODE1");
  EXPECT_EQ(project.FSessionStart, second);
  EXPECT_EQ(project.FSectorSize, 2352);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(project.FPvd.data() + 40), 6), "SECOND");
  const test::Listing expected = {{"/boot.catalog", {false, 2048}},
                                   {"/boot.img", {false, 6000}},
                                   {"/only in b", {true, 0}},
                                   {"/only in b/b.txt", {false, 9}}};
  EXPECT_EQ(test::ProjectListing(project), expected);
  EXPECT_EQ(test::FileFromImage(project, *test::FindNode(project, "/only in b/b.txt")), "track two");
  EXPECT_EQ(project.FKind, kKindBootableData);
  EXPECT_EQ(project.FSourceBoot.ImageSize, 6000);
  EXPECT_EQ(OurStarts(project), CdInfoStarts(nrg));
}

// ---------------------------------------------------------------------------------------------
// Tables that do not fit the file are refused with what is wrong; nothing is read past them.

TEST_F(NrgImageTest, DamagedTablesAreRefusedWithTheReason) {
  const std::string iso = SampleIso();
  const std::string good = NrgFile(Table::DaoV2, {{0x00, 2048, iso, 0, 150}}, {1});
  const uint64_t table = 150 * 2048 + iso.size();
  const std::size_t daox = good.find("DAOX");
  const std::size_t entry = daox + 8 + 22;
  auto patched = [&](std::size_t at, const std::string& bytes) {
    std::string copy = good;
    copy.replace(at, bytes.size(), bytes);
    return copy;
  };
  struct Case {
    const char* name;
    std::string file;
    const char* why;
  } cases[] = {
      {"footer points past the data", patched(good.size() - 8, Be(good.size(), 8)), "puts the chunk table at byte"},
      {"chunk longer than the table", patched(daox + 4, Be(0x7FFFFFF0, 4)), "claims 2147483632 bytes"},
      {"track ends inside the table", patched(entry + 34, Be(table + 2048, 8)), "not within the"},
      {"index 1 before index 0", patched(entry + 18, Be(table, 8)), "not within the"},
      {"sector size against its mode", patched(entry + 12, Be(2352, 2)), "2352-byte sectors, but its mode stores 2048"},
      {"unknown mode", patched(entry + 14, "\x42"), "mode code 66"},
      {"cue points cut short", patched(good.find("CUEX") + 4, Be(33, 4)), "not a whole number of 8-byte cue points"},
      {"start past 99 minutes", patched(good.find("CUEX") + 8 + 3 * 8 - 4, Be(500000, 4)), "outside 0 to 449999"},
      {"no track table", NoTrackTable(iso), "names no track"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    interaction.boxes.clear();
    EXPECT_FALSE(project.OpenImage(Write("bad.nrg", c.file).string()));
    ASSERT_EQ(interaction.boxes.size(), 1u) << ::testing::PrintToString(interaction.Texts());
    EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
    EXPECT_TRUE(interaction.boxes[0].text.starts_with("Unknown file format.\r")) << interaction.boxes[0].text;
    EXPECT_NE(interaction.boxes[0].text.find(c.why), std::string::npos) << interaction.boxes[0].text;
  }
}

}  // namespace
}  // namespace voluminar
