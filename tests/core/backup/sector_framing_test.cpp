// Sectors a backup makes or repairs, checked by the independent ECMA-130 check, and the cue
// sheet's times.

#include "core/backup/sector_framing.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/backup/backup_cue.h"
#include "core/writer/edc_ecc.h"
#include "support/ecma130_check.h"

namespace voluminar::test {
namespace {

// The header holds minute, second and frame of lba + 150 in BCD, then the mode. LBA 74 gives 224 =
// 2 * 75 + 74, so 00:02:74. Minute 100 does not fit two decimal digits: its ten tens go into the
// high nibble as 0xA, which gives 0xA0.
TEST(SectorFramingTest, HeadersAreBcdOfLbaPlus150IncludingHundredMinutes) {
  const struct {
    uint32_t lba;
    uint8_t mode;
    std::array<uint8_t, 4> header;
  } cases[] = {
      {0, 1, {0x00, 0x02, 0x00, 0x01}},
      {4350, 1, {0x01, 0x00, 0x00, 0x01}},
      {74, 2, {0x00, 0x02, 0x74, 0x02}},
      {100 * 4500 - 150, 1, {0xA0, 0x00, 0x00, 0x01}},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeSectorHeader(c.lba, c.mode), c.header) << c.lba;
}

TEST(SectorFramingTest, GeneratedSectorsAreValidWhetherWrittenToBufferOrMadeInBatches) {
  for (const uint8_t mode : {uint8_t{1}, uint8_t{2}}) {
    // 60 sectors: more than one batch of 50.
    std::vector<uint8_t> buffer(60 * kRawSectorSize, 0xEE);
    // The buffer starts out as 0xEE, so a sector skipped or written in part keeps bytes that fail
    // the checks below.
    GenerateSectors(nullptr, buffer.data(), 1000, 60, mode);
    for (uint32_t i = 0; i < 60; ++i) {
      const uint8_t* sector = buffer.data() + i * kRawSectorSize;
      EXPECT_EQ(CheckRawSector(sector), "") << "mode " << int(mode) << " sector " << i;
      // CheckRawSector is not told which block it looks at; this check is, so an address that
      // restarts or jumps where one batch ends and the next begins fails here.
      EXPECT_TRUE(RawSectorChecks(sector, 1000 + i));
      EXPECT_EQ(sector[15], mode);
      EXPECT_EQ(MakeSectorHeader(1000 + i, mode), (std::array<uint8_t, 4>{sector[12], sector[13], sector[14], sector[15]}));
    }
  }
}

using Sector = std::array<uint8_t, kRawSectorSize>;

// Since 13 is odd, 256 consecutive bytes all differ, so user data copied from or to a shifted
// place would not compare equal.
Sector UserDataPattern() {
  Sector user{};
  for (std::size_t i = 0; i < user.size(); ++i) user[i] = static_cast<uint8_t>(i * 13 + 5);
  return user;
}
Sector Mode1(uint32_t lba) {
  Sector s{};
  MakeMode1Sector(s.data(), lba, UserDataPattern().data());
  return s;
}
Sector Form1(uint32_t lba) {
  Sector s{};
  MakeMode2Form1Sector(s.data(), lba, UserDataPattern().data());
  return s;
}
// Starts from Form 1 for the sync, header and subheader, then sets the form bit in both copies of
// the submode byte, at 18 and 22. The 2324 data bytes and the four EDC bytes together overwrite
// everything from 24 on, so nothing of Form 1's EDC or ECC is left.
Sector Form2(uint32_t lba, bool withEdc) {
  Sector s = Form1(lba);
  for (int copy = 0; copy < 2; ++copy) s[18 + copy * 4] |= 0x20;
  for (std::size_t i = 24; i < 2348; ++i) s[i] = static_cast<uint8_t>(i * 7);
  // The EDC covers subheader and data, 8 + 2324 = 2332 bytes, and is stored low byte first. Form 2
  // may go without one, which is written as zero.
  const uint32_t edc = withEdc ? Ecma130Edc(s.data() + 16, 2332) : 0;
  for (int i = 0; i < 4; ++i) s[2348 + i] = static_cast<uint8_t>(edc >> (8 * i));
  return s;
}
Sector Formless(uint32_t lba) {
  Sector s = Form1(lba);
  for (std::size_t i = 16; i < s.size(); ++i) s[i] = static_cast<uint8_t>(i * 3 + i / 5);
  // The two subheader copies, at 16 and 20, must differ: equal copies are what marks a Mode 2
  // sector as having a form.
  s[20] = static_cast<uint8_t>(s[16] + 1);
  return s;
}
Sector Mode0(uint32_t lba) {
  Sector s{};
  WriteSyncAndHeader(s.data(), lba, 0);
  return s;
}
// The value has to differ from the byte already there, or the "damaged" sector would still be
// intact. Byte 700 of the Form 1 sector, for instance, is 0x59 before it becomes 0x55.
Sector WithByte(Sector s, std::size_t at, uint8_t value) {
  s[at] = value;
  return s;
}
// Writes the address as plain numbers instead of BCD and leaves EDC and ECC as they were. The lba
// must be the sector's own, since it is not read from the header.
Sector BinaryAddress(Sector s, uint32_t lba) {
  s[12] = static_cast<uint8_t>((lba + 150) / 4500);
  s[13] = static_cast<uint8_t>((lba + 150) / 75 % 60);
  s[14] = static_cast<uint8_t>((lba + 150) % 75);
  return s;
}
// The callers pass the place where the EDC starts: 2064 in Mode 1, 2072 in Form 1, 2348 in Form 2.
Sector ZeroFrom(Sector s, std::size_t from) {
  std::fill(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), 0);
  return s;
}

TEST(SectorFramingTest, WhatASectorTellsOfItselfAndOfTheDrive) {
  // LBA 316 is 00:06:16: its binary address (00 06 10) is not its BCD one.
  constexpr uint32_t lba = 316;
  // The two verdicts are separate. A sector without a usable EDC can pass the checks and still be
  // Unclear, and one that fails them is Faked just for a binary address or absent EDC and ECC;
  // ordinary damage stays Unclear.
  const struct {
    const char* name;
    Sector sector;
    bool checks;
    RawSectorSign sign;
  } cases[] = {
      {"Mode 1", Mode1(lba), true, RawSectorSign::Genuine},
      {"Form 1", Form1(lba), true, RawSectorSign::Genuine},
      {"Form 2 with EDC", Form2(lba, true), true, RawSectorSign::Genuine},
      {"Form 2 without EDC", Form2(lba, false), true, RawSectorSign::Unclear},
      {"Mode 2 without forms", Formless(lba), true, RawSectorSign::Unclear},
      {"Mode 0", Mode0(lba), true, RawSectorSign::Unclear},
      {"Mode 0 with data", WithByte(Mode0(lba), 100, 1), false, RawSectorSign::Unclear},
      {"Mode 1, user data damaged", WithByte(Mode1(lba), 700, 0x55), false, RawSectorSign::Unclear},
      {"Form 1, user data damaged", WithByte(Form1(lba), 700, 0x55), false, RawSectorSign::Unclear},
      {"Form 2, damaged", WithByte(Form2(lba, true), 700, 0x55), false, RawSectorSign::Unclear},
      {"another block's address", Mode1(lba + 1), false, RawSectorSign::Unclear},
      {"Mode 1, binary address", BinaryAddress(Mode1(lba), lba), false, RawSectorSign::Faked},
      {"Mode 1, no EDC or ECC", ZeroFrom(Mode1(lba), 2064), false, RawSectorSign::Faked},
      {"Form 1, no EDC or ECC", ZeroFrom(Form1(lba), 2072), false, RawSectorSign::Faked},
      {"Form 2 without EDC, binary address", BinaryAddress(Form2(lba, false), lba), false, RawSectorSign::Faked},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RawSectorChecks(c.sector.data(), lba), c.checks) << c.name;
    EXPECT_EQ(SignOfRawSector(c.sector.data(), lba), c.sign) << c.name;
  }
}

TEST(SectorFramingTest, MadeUpSectorsAreRebuiltByTheirOwnModeAndForm) {
  constexpr uint32_t lba = 316;
  // The fallback mode differs from the sector's own in the first four rows, so a rebuild that
  // trusted it over the mode byte would fail. In the last row the mode byte is 0 and the fallback
  // has to decide.
  const struct {
    const char* name;
    Sector genuine;
    Sector faked;
    uint8_t fallbackMode;
  } cases[] = {
      {"Mode 1, binary address", Mode1(lba), BinaryAddress(ZeroFrom(Mode1(lba), 2064), lba), 2},
      {"Form 1 in a Mode 1 track", Form1(lba), ZeroFrom(Form1(lba), 2072), 1},
      {"Form 2 keeps its 2324 bytes", Form2(lba, true), BinaryAddress(ZeroFrom(Form2(lba, true), 2348), lba), 1},
      {"Mode 2 without forms keeps its 2336 bytes", Formless(lba), BinaryAddress(Formless(lba), lba), 1},
      {"no mode byte: the track's", Mode1(lba), WithByte(ZeroFrom(Mode1(lba), 2064), 15, 0), 1},
  };
  for (const auto& c : cases) {
    Sector sector = c.faked;
    RebuildFakedSector(sector.data(), lba, c.fallbackMode);
    EXPECT_EQ(sector, c.genuine) << c.name;
    EXPECT_TRUE(RawSectorChecks(sector.data(), lba)) << c.name;
  }
  // An intact sector must also come through a rebuild valid.
  Sector mode1 = Mode1(lba);
  RebuildFakedSector(mode1.data(), lba, 1);
  EXPECT_EQ(CheckRawSector(mode1.data()), "") << "the independent check agrees";
}

TEST(BackupCueTest, TracksAtTheirTocTimesLessTwoSeconds) {
  std::vector<BackupTrack> tracks(3);
  tracks[0] = {.number = 1, .tocStart = 0};                                      // 00:02:00
  // This start is LBA 4455 = 59 * 75 + 30, hence 00:59:30 in the sheet: its times count from the
  // start of the file, without the 150 frames before LBA 0.
  tracks[1] = {.number = 2, .tocStart = (1 * 60 + 1) * 75 + 30 - 150, .audio = true};  // 01:01:30
  // 9000 / 75 is 120 seconds, so 02:00:00. Number 10 in third place shows that the sheet takes the
  // number from the track and not from its position.
  tracks[2] = {.number = 10, .tocStart = 9000, .dataMode = 2};
  EXPECT_EQ(BackupCueText("disc.bin", tracks),
            "FILE \"disc.bin\" BINARY\r\nREM SESSION 01\r\n"
            "   TRACK 01 MODE1/2352\r\n      INDEX 01 00:00:00\r\n"
            "   TRACK 02 AUDIO\r\n      INDEX 01 00:59:30\r\n"
            "   TRACK 10 MODE2/2352\r\n      INDEX 01 02:00:00\r\n");
}

// Texts come from the disc: a line break or a control character in one would make lines of
// its own in the sheet.
TEST(BackupCueTest, CdTextBecomesTextLinesOfTheDiscAndItsTracks) {
  std::vector<BackupTrack> tracks(2);
  tracks[0] = {.number = 1, .tocStart = 0, .audio = true};
  tracks[1] = {.number = 2, .tocStart = 300, .audio = true};
  CdTextContent text;
  // The line break is dropped and the quotes stay, so the rest of the text remains inside the
  // PERFORMER line.
  text.album = {"Album", "Band\r\nFILE \"x\" BINARY"};
  // Texts are matched by number: the first entry belongs to track 2, so track 1 gets no TITLE. The
  // empty performer of "Second" yields no line either.
  text.firstTrack = 2;
  text.tracks = {{"Second", ""}};
  EXPECT_EQ(BackupCueText("disc.bin", tracks, text),
            "TITLE \"Album\"\r\nPERFORMER \"BandFILE \"x\" BINARY\"\r\n"
            "FILE \"disc.bin\" BINARY\r\nREM SESSION 01\r\n"
            "   TRACK 01 AUDIO\r\n      INDEX 01 00:00:00\r\n"
            "   TRACK 02 AUDIO\r\n      TITLE \"Second\"\r\n      INDEX 01 00:04:00\r\n");
}

}  // namespace
}  // namespace voluminar::test
