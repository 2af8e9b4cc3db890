// Backups of emulated discs: what lands in the files, for drives with and without READ TRACK
// INFORMATION and READ CD, mixed-mode CDs and DVDs, unreadable blocks, the questions, and that
// a backup that does not finish leaves no file.

#include "core/backup/disc_backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/drive/cd_lib.h"
#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "core/model/dir_rec.h"
#include "core/reader/cue_sheet.h"
#include "core/writer/edc_ecc.h"
#include "support/ecma130_check.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// Holds one temporary tree, one emulated disc and one scripted user for each test. A test first
// calls Insert or InsertBlank, which writes the medium file, then Backup, which opens that file as
// a drive and writes below "out", and then looks at Out() and at what interaction_ recorded. Boxes
// and progress texts pile up over several backups, so a test that wants those of the last one
// alone assigns {} to interaction_ first.
class DiscBackupTest : public ::testing::Test {
 protected:
  const fs::path& Iso() {
    // Built on first use and kept for the rest of the test, so later calls compare against the
    // very same image and tests that need none don't run xorriso.
    if (iso_.empty()) {
      iso_ = tree_.Path() / "source.iso";
      const fs::path source = tree_.Folder("source");
      MakeSampleTree(source, true);
      XorrisoMkisofs({}, source, iso_);
    }
    return iso_;
  }

  // A medium of image, changed by edit, in the drive.
  void Insert(const fs::path& image, std::optional<MediumType> type, const std::function<void(Medium&)>& edit = {}) {
    // The path is the same each time, so inserting another disc overwrites the one before.
    medium_ = (tree_.Path() / "disc.medium").string();
    Medium m = MakePressedMedium(medium_, image.string(), type);
    // The edit has to come before the write, because the drive gets the disc from the file and
    // sees no later change to m.
    if (edit) edit(m);
    WriteMediumFile(medium_, m);
  }
  void InsertBlank() {
    medium_ = (tree_.Path() / "disc.medium").string();
    WriteMediumFile(medium_, MakeBlankMedium(MediumType::CdR));
  }

  bool Backup(const std::string& name, bool ignoreErrors = false) {
    TransportSettings settings;
    settings.emulatedMedia = {medium_};
    // Each backup gets a library object of its own, so nothing learned about an earlier disc or
    // its refused commands carries over.
    TCDLib lib(interaction_, settings);
    EXPECT_TRUE(lib.Initialize());
    lib.ListDevices(false);
    // The drive is picked by its path, not by its place in the list. If none matches, the check
    // below reports it.
    for (uint8_t i = 0; i < lib.Devices().Count; ++i)
      if (lib.Devices().Entries[i].DevicePath == medium_) lib.SelectDevice(&lib.Devices().Entries[i]);
    EXPECT_NE(lib.Current(), nullptr);
    return lib.BackupDisc(Out(name).string(), ignoreErrors);
  }

  fs::path Out(const std::string& name) { return tree_.Path() / "out" / name; }
  std::vector<std::string> OutFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tree_.Path() / "out")) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order; sorting lets the tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The folder has to exist even when a backup writes nothing, because OutFiles() would throw on a
  // missing one.
  void SetUp() override { fs::create_directories(tree_.Path() / "out"); }

  TempTree tree_;
  fs::path iso_;
  std::string medium_;
  ScriptedInteraction interaction_;
};

std::function<void(Medium&)> Refusing(uint8_t opcode) {
  // The opcode is captured by value, since the edit runs in Insert after this function has
  // returned.
  return [opcode](Medium& m) { m.faults.refusedOpcodes.push_back(opcode); };
}
// Both ends belong to the range: 30 to 129 makes 100 blocks.
std::function<void(Medium&)> Unreadable(uint32_t first, uint32_t last) {
  return [first, last](Medium& m) { m.faults.unreadable.push_back({first, last}); };
}

// Every sector of a raw image checks and carries the user data of the .iso.
void ExpectRawImageOf(const std::string& bin, const std::string& iso) {
  ASSERT_EQ(bin.size() / kRawSectorSize, iso.size() / kUserDataSize);
  for (std::size_t i = 0; i < bin.size() / kRawSectorSize; ++i) {
    const auto* sector = reinterpret_cast<const uint8_t*>(bin.data() + i * kRawSectorSize);
    ASSERT_EQ(CheckRawSector(sector), "") << "sector " << i;
    // The user data of a Mode 1 sector starts after 12 sync and 4 header bytes, so sector 1 has
    // its data at 2352 + 16 = 2368 in the .bin and at 2048 in the .iso.
    ASSERT_EQ(bin.compare(i * kRawSectorSize + 16, kUserDataSize, iso, i * kUserDataSize, kUserDataSize), 0) << i;
  }
}

TEST_F(DiscBackupTest, Mode1CdToIsoAndCueBinOnEveryKindOfDrive) {
  const struct {
    const char* name;
    std::function<void(Medium&)> drive;
  } drives[] = {
      {"full drive", {}},
      {"no READ TRACK INFORMATION", Refusing(0x52)},
      {"no READ CD", Refusing(0xBE)},
  };
  for (const auto& d : drives) {
    SCOPED_TRACE(d.name);
    Insert(Iso(), MediumType::CdRom, d.drive);
    ASSERT_TRUE(Backup("disc.iso")) << ::testing::PrintToString(interaction_.Texts());
    // Compared inside EXPECT_TRUE, so that a mismatch doesn't print two whole images.
    EXPECT_TRUE(ReadFileBytes(Out("disc.iso")) == ReadFileBytes(Iso())) << "byte for byte";

    ASSERT_TRUE(Backup("copy.cue")) << ::testing::PrintToString(interaction_.Texts());
    EXPECT_EQ(ReadFileBytes(Out("copy.cue")),
              "FILE \"copy.bin\" BINARY\r\nREM SESSION 01\r\n   TRACK 01 MODE1/2352\r\n      INDEX 01 00:00:00\r\n");
    ExpectRawImageOf(ReadFileBytes(Out("copy.bin")), ReadFileBytes(Iso()));
    // A second opinion from another program: bchunk reads the cue sheet and .bin and turns track 1
    // back into an image, adding "01.iso" to the base name it is given.
    const CommandResult bchunk =
        RunCommand({"bchunk", Out("copy.bin").string(), Out("copy.cue").string(), Out("back").string()});
    ASSERT_EQ(bchunk.exitCode, 0) << bchunk.Describe();
    EXPECT_TRUE(ReadFileBytes(Out("back01.iso")) == ReadFileBytes(Iso()));
    // The boxes are never cleared in this test, so this covers both backups of this drive and
    // those of the drives before it.
    EXPECT_TRUE(interaction_.boxes.empty()) << ::testing::PrintToString(interaction_.Texts());
    // Emptied so that a file left by one drive can't pass for the output of the next.
    fs::remove_all(tree_.Path() / "out");
    fs::create_directories(tree_.Path() / "out");
  }
}

TEST_F(DiscBackupTest, ExtensionQuestions) {
  Insert(Iso(), MediumType::CdRom);
  // The answers are used in order: No ends the first backup without a file, Yes lets the second go
  // on under the new name.
  interaction_.Answers({Answer::No, Answer::Yes});
  EXPECT_FALSE(Backup("disc.img"));
  EXPECT_TRUE(OutFiles().empty());
  EXPECT_TRUE(Backup("disc.img"));
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"disc.iso"}));
  ASSERT_EQ(interaction_.boxes.size(), 2u);
  EXPECT_EQ(interaction_.boxes[0].text, "Must change output name to '" + Out("disc.iso").string() + "'. Continue?");

  // A .bin name asks nothing and gives the cue sheet beside it.
  EXPECT_TRUE(Backup("raw.BIN"));
  // The extension is matched whatever its case and written in lower case. disc.iso is still there
  // from the backup before.
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"disc.iso", "raw.bin", "raw.cue"}));
  EXPECT_TRUE(interaction_.AllAnswersUsed());
}

// A data track and nine audio tracks, each with a gap in front, in one .bin.
TEST_F(DiscBackupTest, MixedModeCdGivesOneDataAndNineAudioTracksAtTheirLbas) {
  const fs::path bin = tree_.Path() / "mixed.bin";
  WriteSectors(bin, 0, SectorFormat::Mode1Raw, std::string(300 * 2048, 'D'));
  std::string audio(9 * 200 * 2352, '\0');
  // The i / 2352 term makes neighbouring sectors differ: sector 0 starts with byte 0 and sector 1
  // with 2352 * 7 + 1, which is 81 modulo 256. A sector copied to the wrong place therefore shows.
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>(i * 7 + i / 2352);
  {
    // Appended behind the 300 data sectors. The inner block closes the stream, so the bytes are in
    // the file before the disc is made from it.
    std::ofstream out(bin, std::ios::binary | std::ios::app);
    out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
  }
  std::string cue = "FILE \"mixed.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
  std::string expected = "FILE \"mixed.bin\" BINARY\r\nREM SESSION 01\r\n   TRACK 01 MODE1/2352\r\n      INDEX 01 00:00:00\r\n";
  // Track t + 2 starts at sector 300 + 200 * t: track 02 at 300, which is 00:04:00 at 75 sectors a
  // second, and track 10 at 1900, which is 00:25:25. The source sheet and the expected one get the
  // same times.
  for (int t = 0; t < 9; ++t) {
    cue += "  TRACK " + std::string(t + 2 < 10 ? "0" : "") + std::to_string(t + 2) + " AUDIO\r\n    INDEX 01 " +
           MsfText(300 + 200 * t) + "\r\n";
    expected += "   TRACK " + std::string(t + 2 < 10 ? "0" : "") + std::to_string(t + 2) + " AUDIO\r\n      INDEX 01 " +
                MsfText(300 + 200 * t) + "\r\n";
  }
  tree_.File("mixed.cue", cue);
  for (const bool withTrackInformation : {true, false}) {
    SCOPED_TRACE(withTrackInformation ? "track information" : "TOC only");
    Insert(tree_.Path() / "mixed.cue", std::nullopt, withTrackInformation ? std::function<void(Medium&)>{} : Refusing(0x52));
    // One answer for each pass, because audio tracks don't fit an .iso and the change to cue/bin
    // is asked every time.
    interaction_.Answers({Answer::Yes});
    ASSERT_TRUE(Backup("mixed.iso")) << ::testing::PrintToString(interaction_.Texts());
    // The last box is taken because the second pass adds its question to that of the first.
    EXPECT_EQ(interaction_.boxes.back().text, "Must change output file type to 'cue/bin'. Continue?");
    EXPECT_EQ(ReadFileBytes(Out("mixed.cue")), expected);
    const std::string copy = ReadFileBytes(Out("mixed.bin"));
    ASSERT_EQ(copy.size(), ReadFileBytes(bin).size());
    EXPECT_TRUE(copy == ReadFileBytes(bin)) << "every track at its LBA × 2352, the audio as stored";
  }
}

// Track 2's sound begins two seconds before its INDEX 01.
TEST_F(DiscBackupTest, PregapIsCopiedWithItsTrackAndKeptAsIndex00) {
  // The image holds 300 data sectors and 350 of audio. INDEX 00 at four seconds is sector 300 and
  // INDEX 01 at six seconds is sector 450, so the gap is 150 sectors and 200 remain after it.
  const fs::path bin = tree_.Path() / "gap.bin";
  WriteSectors(bin, 0, SectorFormat::Mode1Raw, std::string(300 * 2048, 'D'));
  std::string audio(350 * 2352, '\0');
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>(i * 5 + i / 2352 + 1);
  {
    std::ofstream out(bin, std::ios::binary | std::ios::app);
    out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
  }
  tree_.File("gap.cue", "FILE \"gap.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                        "  TRACK 02 AUDIO\r\n    INDEX 00 00:04:00\r\n    INDEX 01 00:06:00\r\n");
  Insert(tree_.Path() / "gap.cue", std::nullopt);
  ASSERT_TRUE(Backup("copy.cue")) << ::testing::PrintToString(interaction_.Texts());
  EXPECT_EQ(ReadFileBytes(Out("copy.cue")),
            "FILE \"copy.bin\" BINARY\r\nREM SESSION 01\r\n   TRACK 01 MODE1/2352\r\n      INDEX 01 00:00:00\r\n"
            "   TRACK 02 AUDIO\r\n      INDEX 00 00:04:00\r\n      INDEX 01 00:06:00\r\n");
  EXPECT_TRUE(ReadFileBytes(Out("copy.bin")) == ReadFileBytes(bin)) << "the gap holds track 2's sound, not Mode 1 sectors";

  // Read back, track 1 ends where the gap begins.
  std::vector<std::unique_ptr<TMyTrack>> tracks;
  ReadCueSheet(Out("copy.cue").string(), tracks);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0]->Length, 300);
  EXPECT_EQ(tracks[1]->Pregap, 150);
  // The offset points at INDEX 01, past the gap: 450 sectors of 2352 bytes. The length counts from
  // there too, 650 - 450 = 200.
  EXPECT_EQ(tracks[1]->FileOffset, 450u * 2352);
  EXPECT_EQ(tracks[1]->Length, 200);
  const CommandResult info =
      RunCommand({"cd-info", "--no-header", "--no-device-info", "--cue-file", Out("copy.cue").string()});
  // cd-info counts time from two seconds before sector 0, so sector 450 is shown as 450 + 150 =
  // 600 sectors, or 00:08:00.
  EXPECT_NE(info.out.find("  2: 00:08:00  000450 audio"), std::string::npos) << info.Describe();
}

TEST_F(DiscBackupTest, DvdIsReadWithRead10) {
  Insert(Iso(), MediumType::DvdRom);
  ASSERT_TRUE(Backup("dvd.iso")) << ::testing::PrintToString(interaction_.Texts());
  EXPECT_TRUE(ReadFileBytes(Out("dvd.iso")) == ReadFileBytes(Iso()));
}

// Two sessions with the blocks between them unrecorded: each track read on its own, the gap zeros.
TEST_F(DiscBackupTest, DvdIsReadTrackByTrackWithTheGapBetweenZeroed) {
  const std::string iso = ReadFileBytes(Iso());
  const auto blocks = static_cast<uint32_t>(iso.size() / 2048);
  // The second session is 40 blocks long, starts 700 blocks after the end of the first and shows
  // the image's content from block 16 on.
  constexpr uint32_t kGap = 700, kSecond = 40, kSecondFrom = 16;
  Insert(Iso(), MediumType::DvdRom, [&](Medium& m) {
    // Copied from the first track so that the fields not set below stay those of a valid track.
    // Being a copy, it isn't touched when push_back moves the list.
    MediumTrack second = m.tracks.front();
    second.number = 2;
    second.session = 2;
    second.start = blocks + kGap;
    second.length = kSecond;
    // A byte offset into the image file, 16 * 2048 = 32768, independent of where the track lies on
    // the disc. So both tracks can share one image, and the content tells them apart from the gap.
    second.offset = kSecondFrom * 2048;
    m.tracks.push_back(second);
    m.closedSessions = 2;
    // The disc now reaches to the end of the second track, which End() can only tell once start
    // and length are set.
    m.capacity = second.End();
  });
  ASSERT_TRUE(Backup("dvd.iso")) << ::testing::PrintToString(interaction_.Texts());
  const std::string copy = ReadFileBytes(Out("dvd.iso"));
  // The gap takes up its full room in the .iso, so that a block's place in the file is still its
  // LBA.
  ASSERT_EQ(copy.size(), std::size_t{blocks + kGap + kSecond} * 2048);
  EXPECT_TRUE(copy.substr(0, iso.size()) == iso);
  EXPECT_TRUE(copy.substr(iso.size(), kGap * 2048) == std::string(kGap * 2048, '\0'));
  EXPECT_TRUE(copy.substr(iso.size() + kGap * 2048) == iso.substr(kSecondFrom * 2048, kSecond * 2048));
}

// The first block of a data file, as xorriso reports it.
uint32_t FileDataLba(const fs::path& iso, const std::string& path) {
  const CommandResult report = RunCommand({"xorriso", "-indev", iso.string(), "-find", path, "-exec", "report_lba"});
  const std::size_t line = report.out.find("File data lba:");
  EXPECT_NE(line, std::string::npos) << report.Describe();
  // EXPECT_NE doesn't leave the function, and searching on from npos would end in an exception.
  // The 0 is caught by the caller's ASSERT_GT.
  if (line == std::string::npos) return 0;
  // "File data lba:  0 ,       33 ,       74 ,   150000 , '/big.dat'"
  const std::size_t comma = report.out.find(',', line);
  // The first comma ends the extent number and the start block follows it. stoul skips the blanks
  // and stops at the next comma, so the sample line above gives 33.
  return static_cast<uint32_t>(std::stoul(report.out.substr(comma + 1)));
}

// The blocks at which two images differ, as `cmp -l` shows the bytes.
std::vector<uint32_t> DifferingBlocks(const std::string& a, const std::string& b, std::size_t blockSize) {
  EXPECT_EQ(a.size(), b.size());
  std::vector<uint32_t> blocks;
  // One differing byte marks its whole block, once: a change at byte 5000 with blocks of 2048
  // gives block 2. The shorter size bounds the loop, so images of unequal length are still
  // compared as far as both go.
  for (std::size_t at = 0; at < std::min(a.size(), b.size()); at += blockSize)
    if (a.compare(at, blockSize, b, at, blockSize) != 0) blocks.push_back(static_cast<uint32_t>(at / blockSize));
  return blocks;
}

std::string RawSector(const std::string& bin, uint32_t lba) { return bin.substr(lba * kRawSectorSize, kRawSectorSize); }

// A cue sheet of one MODE1/2352 or MODE2/2352 track over a .bin of raw sectors.
fs::path RawDisc(TempTree& tree, const std::string& name, const std::string& sectors, int mode) {
  // The .bin lies beside the cue sheet, which names it without a folder.
  WriteFileBytes(tree.Path() / (name + ".bin"), sectors);
  return tree.File(name + ".cue", "FILE \"" + name + ".bin\" BINARY\r\n  TRACK 01 MODE" + std::to_string(mode) +
                                      "/2352\r\n    INDEX 01 00:00:00\r\n");
}

TEST_F(DiscBackupTest, UnreadableBlocksStopTheBackupAtTheFirstThatFails) {
  // A refused value of 0 stands for a drive that refuses nothing. The message shows which way the
  // blocks were read: a DVD and a CD drive without READ CD (0xBE) share one text, the CDs read
  // with READ CD get the other.
  const struct {
    const char* name;
    MediumType type;
    uint8_t refused;
    const char* output;
    const char* message;
  } cases[] = {
      {"CD to .iso", MediumType::CdRom, 0, "d.iso", "Read media error. LBA = 37"},
      {"DVD", MediumType::DvdRom, 0, "d.iso", "Read CD/DVD error at LBA = 37"},
      {"CD to .cue", MediumType::CdRom, 0, "d.cue", "Read media error. LBA = 37"},
      {"CD to .cue without READ CD", MediumType::CdRom, 0xBE, "d.cue", "Read CD/DVD error at LBA = 37"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    interaction_ = {};
    Insert(Iso(), c.type, [&c](Medium& m) {
      // Four blocks in a row fail, but the message must name 37, the first, and the count must
      // stay at one because the backup ends there.
      m.faults.unreadable.push_back({37, 40});
      if (c.refused != 0) m.faults.refusedOpcodes.push_back(c.refused);
    });
    EXPECT_FALSE(Backup(c.output, false));
    EXPECT_EQ(interaction_.Texts(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(interaction_.progressTexts, (std::vector<std::string>{"1 error encountered."}));
    // For the .cue cases this means that neither the sheet nor the .bin stays behind.
    EXPECT_TRUE(OutFiles().empty()) << "no half-written file";
  }
}

// With errors ignored, a copy differs from the disc in the unreadable blocks and nowhere else;
// each is counted, and the end names the ranges filled and the files that own them.
TEST_F(DiscBackupTest, IgnoredUnreadableBlocksAreTheOnlyOnesThatDiffer) {
  const std::string iso = ReadFileBytes(Iso());
  const uint32_t big = FileDataLba(Iso(), "/big.dat");
  // Stops the test if FileDataLba found nothing and gave 0, before faults are placed at blocks
  // that don't belong to /big.dat.
  ASSERT_GT(big, 20u);
  WriteSectors(tree_.Path() / "raw.bin", 0, SectorFormat::Mode1Raw, iso);
  const fs::path rawCue = tree_.File("raw.cue", "FILE \"raw.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
  const std::string raw = ReadFileBytes(tree_.Path() / "raw.bin");
  const std::string b = std::to_string(big + 10);
  // With /big.dat at 33, the first fault is LBA 43 and the second is LBA 43-44 and 47. The two
  // good blocks between the ranges must keep them apart in the texts. Every filled block adds one
  // progress text, and a last one repeats the total with the ranges.
  const struct {
    const char* name;
    std::vector<BlockRange> unreadable;
    std::vector<uint32_t> differing;
    std::vector<std::string> counts;
    std::string report;
  } faults[] = {
      {"one block", {{big + 10, big + 10}}, {big + 10}, {"1 error encountered.", "1 error encountered. Filled: LBA " + b + "."},
       "Unreadable blocks were filled: LBA " + b + " (/big.dat)."},
      {"two ranges close together",
       {{big + 10, big + 11}, {big + 14, big + 14}},
       {big + 10, big + 11, big + 14},
       {"1 error encountered.", "2 errors encountered.", "3 errors encountered.",
        "3 errors encountered. Filled: LBA " + b + "-" + std::to_string(big + 11) + ", " + std::to_string(big + 14) + "."},
       "Unreadable blocks were filled: LBA " + b + "-" + std::to_string(big + 11) + " (/big.dat); LBA " +
           std::to_string(big + 14) + " (/big.dat)."},
  };
  // Here output is the name asked for and written is the file that holds the sectors, which differ
  // for a cue sheet. The source is a reference to iso or raw, both of which outlive the table.
  const struct {
    const char* name;
    fs::path image;
    std::optional<MediumType> type;
    const char* output;
    const char* written;
    const std::string& source;
    std::size_t blockSize;
  } discs[] = {
      {"CD to .iso", Iso(), MediumType::CdRom, "d.iso", "d.iso", iso, kUserDataSize},
      {"DVD", Iso(), MediumType::DvdRom, "d.iso", "d.iso", iso, kUserDataSize},
      {"raw CD to .cue", rawCue, std::nullopt, "d.cue", "d.bin", raw, kRawSectorSize},
  };
  for (const auto& f : faults)
    for (const auto& d : discs) {
      SCOPED_TRACE(std::string(f.name) + ", " + d.name);
      interaction_ = {};
      Insert(d.image, d.type, [&f](Medium& m) { m.faults.unreadable = f.unreadable; });
      ASSERT_TRUE(Backup(d.output, true)) << ::testing::PrintToString(interaction_.Texts());
      const std::string copy = ReadFileBytes(Out(d.written));
      ASSERT_EQ(copy.size(), d.source.size());
      // Equality works both ways: no good block may change, and each unreadable one must show. The
      // latter needs source blocks whose content isn't the filler itself.
      EXPECT_EQ(DifferingBlocks(copy, d.source, d.blockSize), f.differing);
      EXPECT_EQ(interaction_.progressTexts, f.counts);
      EXPECT_EQ(interaction_.boxes, (std::vector<Box>{{Box::Kind::Warning, f.report}}));
      if (d.blockSize == kRawSectorSize) {
        std::array<uint8_t, kRawSectorSize> empty{};
        // With no user data given, this makes the sector that a filled block must equal. The LBA
        // goes into the header, so a filler made for another position wouldn't match.
        MakeMode1Sector(empty.data(), big + 10, nullptr);
        EXPECT_TRUE(RawSector(copy, big + 10) == std::string(reinterpret_cast<const char*>(empty.data()), kRawSectorSize))
            << "an empty Mode 1 sector with its own header";
      }
      fs::remove_all(tree_.Path() / "out");
      fs::create_directories(tree_.Path() / "out");
    }
}

TEST_F(DiscBackupTest, EveryHundredthUnreadableBlockAsksWhetherToGoOn) {
  const fs::path big = tree_.Path() / "big.iso";
  WriteFileBytes(big, std::string(5100 * 2048, 'x'));
  // On the unreadable disc the question comes at 100 errors, where Yes goes on, and again at 200,
  // where No ends it. In the second case the range 30 to 129 reaches exactly 100, so the count has
  // to carry over from one request to the next.
  const struct {
    const char* name;
    BlockRange unreadable;
    std::vector<Answer> answers;
    const char* last;
  } cases[] = {
      {"the whole disc", {0, 5099}, {Answer::Yes, Answer::No}, "200 errors encountered."},
      {"100 blocks in five requests", {30, 129}, {Answer::No}, "100 errors encountered."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    interaction_ = {};
    for (const Answer answer : c.answers) interaction_.Answers({answer});
    Insert(big, MediumType::CdRom, Unreadable(c.unreadable.first, c.unreadable.last));
    EXPECT_FALSE(Backup("big.iso", true));
    // One question for each answer queued, so asking too often fails as well as asking too seldom.
    EXPECT_EQ(interaction_.Texts(), (std::vector<std::string>(c.answers.size(),
                                                              "Too many errors encountered, are you still want to continue?")));
    ASSERT_FALSE(interaction_.progressTexts.empty());
    // The count stops at the block that brought up the question: after No, no further block is
    // tried.
    EXPECT_EQ(interaction_.progressTexts.back(), c.last);
    EXPECT_TRUE(interaction_.AllAnswersUsed());
    // Ignoring errors doesn't change this: a backup ended by the user's No leaves nothing behind.
    EXPECT_TRUE(OutFiles().empty());
  }
}

// A drive that reads honestly gives sectors as the disc holds them: they are kept, and one
// whose EDC does not check is a read error, not a sector to put a fresh EDC on.
TEST_F(DiscBackupTest, DamagedSectorOfAnHonestDriveIsAReadError) {
  std::string data(60 * 2048, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + i / 2048);
  WriteSectors(tree_.Path() / "damaged.bin", 0, SectorFormat::Mode1Raw, data);
  std::string source = ReadFileBytes(tree_.Path() / "damaged.bin");
  // Flips one bit in the user data of sector 40, which spans bytes 16 to 2063 of the sector. Sync,
  // address and stored EDC stay as they were, so only recomputing the EDC can reveal the damage.
  source[40 * kRawSectorSize + 500] ^= 0x10;
  const fs::path cue = RawDisc(tree_, "damaged", source, 1);

  Insert(cue, std::nullopt);
  EXPECT_FALSE(Backup("stop.cue", false));
  EXPECT_EQ(interaction_.Texts(), (std::vector<std::string>{"Read media error. LBA = 40"}));

  // The disc stays in the drive. Only the record of the first backup is dropped, so that the
  // progress texts below are those of the second.
  interaction_ = {};
  ASSERT_TRUE(Backup("filled.cue", true)) << ::testing::PrintToString(interaction_.Texts());
  const std::string copy = ReadFileBytes(Out("filled.bin"));
  ASSERT_EQ(copy.size(), source.size());
  EXPECT_EQ(DifferingBlocks(copy, source, kRawSectorSize), (std::vector<uint32_t>{40}));
  const std::string filled = RawSector(copy, 40);
  EXPECT_EQ(CheckRawSector(reinterpret_cast<const uint8_t*>(filled.data())), "");
  // Zeros as user data prove that the block was filled; the valid EDC checked above would also be
  // there if the damaged bytes had been sealed with a new one.
  EXPECT_TRUE(filled.substr(16, 2048) == std::string(2048, '\0')) << "filled, not the damaged data with a new EDC";
  EXPECT_EQ(interaction_.progressTexts,
            (std::vector<std::string>{"1 error encountered.", "1 error encountered. Filled: LBA 40."}));
}

// Sector kinds of a Mode 2 track, made here (the EDC by the independent check's division).
std::string Form1Sector(uint32_t lba, char fill) {
  std::array<uint8_t, kRawSectorSize> sector{};
  const std::string user(2048, fill);
  MakeMode2Form1Sector(sector.data(), lba, reinterpret_cast<const uint8_t*>(user.data()));
  // The length is passed because a sector is full of zero bytes, at which a C string would end.
  return std::string(reinterpret_cast<const char*>(sector.data()), kRawSectorSize);
}
std::string Form2Sector(uint32_t lba, uint8_t seed, bool withEdc) {
  // Taken from a Form 1 sector for its sync and header only: everything from byte 16 on is
  // overwritten below.
  std::string s = Form1Sector(lba, 0);
  const char subHeader[4] = {1, 2, 0x20 | 0x04, 0};  // file 1, channel 2, Form 2 audio (XA ADPCM)
  // XA sectors carry the sub-header twice, at bytes 16 and 20.
  for (int copy = 0; copy < 2; ++copy) s.replace(16 + copy * 4, 4, subHeader, 4);
  // Form 2 has 2324 bytes of user data, from 24 to 2347, and no ECC behind them.
  for (std::size_t i = 24; i < 2348; ++i) s[i] = static_cast<char>(i * seed + 3);
  // The EDC covers both sub-headers and the user data, 8 + 2324 = 2332 bytes. Form 2 allows it to
  // be left out, which is written as zero.
  const uint32_t edc = withEdc ? Ecma130Edc(reinterpret_cast<const uint8_t*>(s.data()) + 16, 2332) : 0;
  // Stored with the low byte first, in the last four bytes of the sector.
  for (int i = 0; i < 4; ++i) s[2348 + i] = static_cast<char>(edc >> (8 * i));
  return s;
}
// Mode 2 without XA forms (MODE2/2336): 2336 bytes of user data after the header.
std::string FormlessSector(uint32_t lba, uint8_t seed) {
  std::string s = Form1Sector(lba, 0);
  for (std::size_t i = 16; i < kRawSectorSize; ++i) s[i] = static_cast<char>(i * seed + i / 7);
  // Bytes 16 to 19 and 20 to 23 would be equal in an XA sector. Making the first pair differ keeps
  // the sector formless whatever the seed.
  s[20] = static_cast<char>(s[16] + 1);  // no repeated sub-header
  return s;
}

TEST_F(DiscBackupTest, Mode2SectorsComeBackAsTheDiscHoldsThem) {
  std::string sectors;
  for (uint32_t lba = 0; lba < 40; ++lba) {
    // The four kinds take turns, ten sectors of each, so the kind has to be judged sector by
    // sector and can't be taken from the track or from a neighbour.
    switch (lba % 4) {
      case 0: sectors += Form1Sector(lba, static_cast<char>('a' + lba)); break;
      case 1: sectors += Form2Sector(lba, static_cast<uint8_t>(lba), true); break;
      case 2: sectors += Form2Sector(lba, static_cast<uint8_t>(lba), false); break;
      default: sectors += FormlessSector(lba, static_cast<uint8_t>(lba)); break;
    }
  }
  Insert(RawDisc(tree_, "xa", sectors, 2), std::nullopt);
  ASSERT_TRUE(Backup("xa.cue")) << ::testing::PrintToString(interaction_.Texts());
  // An empty list means no sector was changed. That includes the Form 2 sectors with a zero EDC,
  // which must neither count as damaged nor be given one.
  EXPECT_EQ(DifferingBlocks(ReadFileBytes(Out("xa.bin")), sectors, kRawSectorSize), std::vector<uint32_t>{});
}

// A sector as a drive that makes raw sectors up gives it: the address in binary, and no EDC
// or ECC where the sector's form has them.
std::string Faked(std::string sector, uint32_t lba) {
  // Sector addresses start two seconds, or 150 sectors, before LBA 0. LBA 39 gives 189, which is 0
  // minutes, 2 seconds and 39 frames. A genuine header holds that 39 in BCD as 0x39, while here it
  // is 0x27; up to LBA 9 the two forms look the same.
  const uint32_t a = lba + 150;
  sector[12] = static_cast<char>(a / 4500);
  sector[13] = static_cast<char>(a / 75 % 60);
  sector[14] = static_cast<char>(a % 75);
  // Byte 15 is the mode, and bit 0x20 of byte 18, in the sub-header, marks Form 2.
  const bool form2 = sector[15] == 2 && (sector[18] & 0x20) != 0;
  // Where the user data ends and the check bytes begin: 16 + 2048 in Mode 1, 24 + 2324 in Form 2,
  // 24 + 2048 in Form 1. All from there to the end is zeroed, which in Form 2 is just the four EDC
  // bytes.
  const std::size_t parity = sector[15] == 1 ? 2064 : form2 ? 2348 : 2072;
  std::fill(sector.begin() + static_cast<std::ptrdiff_t>(parity), sector.end(), '\0');
  return sector;
}

TEST_F(DiscBackupTest, RawSectorsADriveMakesUpAreRebuiltByTheirOwnForm) {
  std::string mode1(40 * 2048, '\0');
  for (std::size_t i = 0; i < mode1.size(); ++i) mode1[i] = static_cast<char>(i * 5 + i / 2048);
  WriteSectors(tree_.Path() / "m1.bin", 0, SectorFormat::Mode1Raw, mode1);
  const std::string genuine1 = ReadFileBytes(tree_.Path() / "m1.bin");
  std::string genuine2;
  // Both forms alternate in one track, so each sector has to be rebuilt by its own sub-header. The
  // Form 2 ones are made with an EDC because the rebuilt sector is expected to have one.
  for (uint32_t lba = 0; lba < 40; ++lba)
    genuine2 += lba % 2 == 0 ? Form1Sector(lba, static_cast<char>('A' + lba)) : Form2Sector(lba, static_cast<uint8_t>(lba), true);
  for (const auto& [mode, genuine] : {std::pair<int, const std::string&>{1, genuine1}, {2, genuine2}}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    std::string faked;
    // The disc holds only the faked sectors; the genuine ones are kept aside as what the backup
    // has to arrive at.
    for (uint32_t lba = 0; lba < 40; ++lba) faked += Faked(RawSector(genuine, lba), lba);
    interaction_ = {};
    Insert(RawDisc(tree_, "faked" + std::to_string(mode), faked, mode), std::nullopt);
    ASSERT_TRUE(Backup("copy.cue")) << ::testing::PrintToString(interaction_.Texts());
    const std::string copy = ReadFileBytes(Out("copy.bin"));
    ASSERT_EQ(copy.size(), genuine.size());
    EXPECT_EQ(DifferingBlocks(copy, genuine, kRawSectorSize), std::vector<uint32_t>{});
    for (uint32_t lba = 0; lba < 40; ++lba) {
      const auto* sector = reinterpret_cast<const uint8_t*>(copy.data() + lba * kRawSectorSize);
      // Sector-by-sector checking is for Mode 1 and Form 1; the Form 2 sectors, at odd LBAs, rest
      // on the byte comparison above.
      if (mode == 1 || lba % 2 == 0) {
        ASSERT_EQ(CheckRawSector(sector), "") << lba;
      }
    }
  }
}

TEST_F(DiscBackupTest, RefusalsLeaveNoFile) {
  InsertBlank();
  EXPECT_FALSE(Backup("blank.iso"));
  EXPECT_EQ(interaction_.Texts(), (std::vector<std::string>{"Can not backup blank disc."}));

  Insert(Iso(), MediumType::CdRom);
  interaction_ = {};
  // Set after the reset, which would otherwise wipe it. The scripted user cancels while the copy
  // is under way.
  interaction_.cancelAfterPumps = 2;
  EXPECT_FALSE(Backup("cancelled.cue"));
  // Cancelling is the user's own choice, so no box may report it as an error.
  EXPECT_TRUE(interaction_.boxes.empty());
  // Nothing has emptied the folder since the blank disc was refused, so this covers that backup
  // too.
  EXPECT_TRUE(OutFiles().empty()) << "neither the cue sheet nor the .bin";
}

}  // namespace
}  // namespace voluminar::test
