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

class DiscBackupTest : public ::testing::Test {
 protected:
  const fs::path& Iso() {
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
    medium_ = (tree_.Path() / "disc.medium").string();
    Medium m = MakePressedMedium(medium_, image.string(), type);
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
    TCDLib lib(interaction_, settings);
    EXPECT_TRUE(lib.Initialize());
    lib.ListDevices(false);
    for (uint8_t i = 0; i < lib.Devices().Count; ++i)
      if (lib.Devices().Entries[i].DevicePath == medium_) lib.SelectDevice(&lib.Devices().Entries[i]);
    EXPECT_NE(lib.Current(), nullptr);
    return lib.BackupDisc(Out(name).string(), ignoreErrors);
  }

  fs::path Out(const std::string& name) { return tree_.Path() / "out" / name; }
  std::vector<std::string> OutFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tree_.Path() / "out")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  void SetUp() override { fs::create_directories(tree_.Path() / "out"); }

  TempTree tree_;
  fs::path iso_;
  std::string medium_;
  ScriptedInteraction interaction_;
};

std::function<void(Medium&)> Refusing(uint8_t opcode) {
  return [opcode](Medium& m) { m.faults.refusedOpcodes.push_back(opcode); };
}
std::function<void(Medium&)> Unreadable(uint32_t first, uint32_t last) {
  return [first, last](Medium& m) { m.faults.unreadable.push_back({first, last}); };
}

// Every sector of a raw image checks and carries the user data of the .iso.
void ExpectRawImageOf(const std::string& bin, const std::string& iso) {
  ASSERT_EQ(bin.size() / kRawSectorSize, iso.size() / kUserDataSize);
  for (std::size_t i = 0; i < bin.size() / kRawSectorSize; ++i) {
    const auto* sector = reinterpret_cast<const uint8_t*>(bin.data() + i * kRawSectorSize);
    ASSERT_EQ(CheckRawSector(sector), "") << "sector " << i;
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
    EXPECT_TRUE(ReadFileBytes(Out("disc.iso")) == ReadFileBytes(Iso())) << "byte for byte";

    ASSERT_TRUE(Backup("copy.cue")) << ::testing::PrintToString(interaction_.Texts());
    EXPECT_EQ(ReadFileBytes(Out("copy.cue")),
              "FILE \"copy.bin\" BINARY\r\nREM SESSION 01\r\n   TRACK 01 MODE1/2352\r\n      INDEX 01 00:00:00\r\n");
    ExpectRawImageOf(ReadFileBytes(Out("copy.bin")), ReadFileBytes(Iso()));
    const CommandResult bchunk =
        RunCommand({"bchunk", Out("copy.bin").string(), Out("copy.cue").string(), Out("back").string()});
    ASSERT_EQ(bchunk.exitCode, 0) << bchunk.Describe();
    EXPECT_TRUE(ReadFileBytes(Out("back01.iso")) == ReadFileBytes(Iso()));
    EXPECT_TRUE(interaction_.boxes.empty()) << ::testing::PrintToString(interaction_.Texts());
    fs::remove_all(tree_.Path() / "out");
    fs::create_directories(tree_.Path() / "out");
  }
}

TEST_F(DiscBackupTest, ExtensionQuestions) {
  Insert(Iso(), MediumType::CdRom);
  interaction_.Answers({Answer::No, Answer::Yes});
  EXPECT_FALSE(Backup("disc.img"));
  EXPECT_TRUE(OutFiles().empty());
  EXPECT_TRUE(Backup("disc.img"));
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"disc.iso"}));
  ASSERT_EQ(interaction_.boxes.size(), 2u);
  EXPECT_EQ(interaction_.boxes[0].text, "Must change output name to '" + Out("disc.iso").string() + "'. Continue?");

  // A .bin name asks nothing and gives the cue sheet beside it.
  EXPECT_TRUE(Backup("raw.BIN"));
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"disc.iso", "raw.bin", "raw.cue"}));
  EXPECT_TRUE(interaction_.AllAnswersUsed());
}

// A data track and nine audio tracks, each with a gap in front, in one .bin.
TEST_F(DiscBackupTest, MixedModeCdGivesOneDataAndNineAudioTracksAtTheirLbas) {
  const fs::path bin = tree_.Path() / "mixed.bin";
  WriteSectors(bin, 0, SectorFormat::Mode1Raw, std::string(300 * 2048, 'D'));
  std::string audio(9 * 200 * 2352, '\0');
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>(i * 7 + i / 2352);
  {
    std::ofstream out(bin, std::ios::binary | std::ios::app);
    out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
  }
  std::string cue = "FILE \"mixed.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
  std::string expected = "FILE \"mixed.bin\" BINARY\r\nREM SESSION 01\r\n   TRACK 01 MODE1/2352\r\n      INDEX 01 00:00:00\r\n";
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
    interaction_.Answers({Answer::Yes});
    ASSERT_TRUE(Backup("mixed.iso")) << ::testing::PrintToString(interaction_.Texts());
    EXPECT_EQ(interaction_.boxes.back().text, "Must change output file type to 'cue/bin'. Continue?");
    EXPECT_EQ(ReadFileBytes(Out("mixed.cue")), expected);
    const std::string copy = ReadFileBytes(Out("mixed.bin"));
    ASSERT_EQ(copy.size(), ReadFileBytes(bin).size());
    EXPECT_TRUE(copy == ReadFileBytes(bin)) << "every track at its LBA × 2352, the audio as stored";
  }
}

// Track 2's sound begins two seconds before its INDEX 01.
TEST_F(DiscBackupTest, PregapIsCopiedWithItsTrackAndKeptAsIndex00) {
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
  EXPECT_EQ(tracks[1]->FileOffset, 450u * 2352);
  EXPECT_EQ(tracks[1]->Length, 200);
  const CommandResult info =
      RunCommand({"cd-info", "--no-header", "--no-device-info", "--cue-file", Out("copy.cue").string()});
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
  constexpr uint32_t kGap = 700, kSecond = 40, kSecondFrom = 16;
  Insert(Iso(), MediumType::DvdRom, [&](Medium& m) {
    MediumTrack second = m.tracks.front();
    second.number = 2;
    second.session = 2;
    second.start = blocks + kGap;
    second.length = kSecond;
    second.offset = kSecondFrom * 2048;
    m.tracks.push_back(second);
    m.closedSessions = 2;
    m.capacity = second.End();
  });
  ASSERT_TRUE(Backup("dvd.iso")) << ::testing::PrintToString(interaction_.Texts());
  const std::string copy = ReadFileBytes(Out("dvd.iso"));
  ASSERT_EQ(copy.size(), std::size_t{blocks + kGap + kSecond} * 2048);
  EXPECT_TRUE(copy.substr(0, iso.size()) == iso);
  EXPECT_TRUE(copy.substr(iso.size(), kGap * 2048) == std::string(kGap * 2048, '\0'));
  EXPECT_TRUE(copy.substr(iso.size() + kGap * 2048) == iso.substr(kSecondFrom * 2048, kSecond * 2048));
}

TEST_F(DiscBackupTest, UnreadableBlocksStopOrAreReplaced) {
  const std::string iso = ReadFileBytes(Iso());
  const struct {
    const char* name;
    MediumType type;
    const char* output;
    bool ignore;
    bool result;
    const char* message;
  } cases[] = {
      {"CD to .iso, stop", MediumType::CdRom, "d.iso", false, false, "Read media error. LBA = 25"},
      {"DVD, stop", MediumType::DvdRom, "d.iso", false, false, "Read CD/DVD error at LBA = 25"},
      {"CD to .iso, ignored", MediumType::CdRom, "d.iso", true, true, nullptr},
      {"CD to .cue, ignored", MediumType::CdRom, "d.cue", true, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    interaction_ = {};
    Insert(Iso(), c.type, Unreadable(30, 55));
    EXPECT_EQ(Backup(c.output, c.ignore), c.result);
    if (!c.result) {
      EXPECT_EQ(interaction_.Texts(), (std::vector<std::string>{c.message}));
      EXPECT_EQ(interaction_.progressTexts, (std::vector<std::string>{"1 error encountered."}));
      EXPECT_TRUE(OutFiles().empty()) << "no half-written file";
      continue;
    }
    EXPECT_EQ(interaction_.progressTexts, (std::vector<std::string>{"1 error encountered.", "2 errors encountered."}));
    if (std::string(c.output) == "d.iso") {
      const std::string copy = ReadFileBytes(Out("d.iso"));
      ASSERT_EQ(copy.size(), iso.size());
      EXPECT_TRUE(copy.substr(25 * 2048, 50 * 2048) == std::string(50 * 2048, '\0')) << "chunks 25-74 zeroed";
      EXPECT_TRUE(copy.substr(0, 25 * 2048) == iso.substr(0, 25 * 2048));
      EXPECT_TRUE(copy.substr(75 * 2048) == iso.substr(75 * 2048));
    } else {
      const std::string bin = ReadFileBytes(Out("d.bin"));
      std::array<uint8_t, kRawSectorSize> empty{};
      MakeMode1Sector(empty.data(), 40, nullptr);
      EXPECT_EQ(bin.compare(40 * kRawSectorSize, kRawSectorSize, reinterpret_cast<const char*>(empty.data()), kRawSectorSize), 0)
          << "an empty Mode 1 sector with its own header";
      EXPECT_EQ(bin.compare(80 * kRawSectorSize + 16, 2048, iso, 80 * 2048, 2048), 0);
    }
    fs::remove_all(tree_.Path() / "out");
    fs::create_directories(tree_.Path() / "out");
  }
}

TEST_F(DiscBackupTest, HundredthErrorAsksWhetherToGoOn) {
  // Enough unreadable chunks for the question twice over the disc when the answer is Yes.
  const fs::path big = tree_.Path() / "big.iso";
  WriteFileBytes(big, std::string(5100 * 2048, 'x'));
  Insert(big, MediumType::CdRom, Unreadable(0, 5099));
  interaction_.Answers({Answer::Yes, Answer::No});
  EXPECT_FALSE(Backup("big.iso", true));
  EXPECT_EQ(interaction_.Texts(), (std::vector<std::string>(2, "Too many errors encountered, are you still want to continue?")));
  EXPECT_EQ(interaction_.progressTexts.back(), "200 errors encountered.");
  EXPECT_TRUE(OutFiles().empty());
}

TEST_F(DiscBackupTest, RefusalsLeaveNoFile) {
  InsertBlank();
  EXPECT_FALSE(Backup("blank.iso"));
  EXPECT_EQ(interaction_.Texts(), (std::vector<std::string>{"Can not backup blank disc."}));

  Insert(Iso(), MediumType::CdRom);
  interaction_ = {};
  interaction_.cancelAfterPumps = 2;
  EXPECT_FALSE(Backup("cancelled.cue"));
  EXPECT_TRUE(interaction_.boxes.empty());
  EXPECT_TRUE(OutFiles().empty()) << "neither the cue sheet nor the .bin";
}

}  // namespace
}  // namespace voluminar::test
