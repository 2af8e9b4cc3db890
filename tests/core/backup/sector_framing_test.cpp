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
    GenerateSectors(nullptr, buffer.data(), 1000, 60, mode);
    for (uint32_t i = 0; i < 60; ++i) {
      const uint8_t* sector = buffer.data() + i * kRawSectorSize;
      EXPECT_EQ(CheckRawSector(sector), "") << "mode " << int(mode) << " sector " << i;
      EXPECT_TRUE(RawSectorChecks(sector, 1000 + i));
      EXPECT_EQ(sector[15], mode);
      EXPECT_EQ(MakeSectorHeader(1000 + i, mode), (std::array<uint8_t, 4>{sector[12], sector[13], sector[14], sector[15]}));
    }
  }
}

TEST(SectorFramingTest, SectorsThatDoNotCheckAreReframedFromTheirUserData) {
  std::vector<uint8_t> user(kUserDataSize);
  for (std::size_t i = 0; i < user.size(); ++i) user[i] = static_cast<uint8_t>(i * 13 + 5);
  std::array<uint8_t, kRawSectorSize> genuine{};
  MakeMode1Sector(genuine.data(), 300, user.data());
  ASSERT_TRUE(RawSectorChecks(genuine.data(), 300));
  EXPECT_FALSE(RawSectorChecks(genuine.data(), 301)) << "another block's address";

  // As some drives give a raw sector: a binary address and no EDC/ECC.
  std::array<uint8_t, kRawSectorSize> binaryHeader = genuine;
  binaryHeader[12] = 0;
  binaryHeader[13] = 6;
  binaryHeader[14] = 0;
  std::fill(binaryHeader.begin() + 2064, binaryHeader.end(), 0);
  std::array<uint8_t, kRawSectorSize> zeroEdc = genuine;
  std::fill(zeroEdc.begin() + 2064, zeroEdc.end(), 0);
  for (auto* sector : {&binaryHeader, &zeroEdc}) {
    EXPECT_FALSE(RawSectorChecks(sector->data(), 300));
    ReframeSector(sector->data(), 300, 1);
    EXPECT_EQ(*sector, genuine);
  }

  std::array<uint8_t, kRawSectorSize> form1{};
  MakeMode2Form1Sector(form1.data(), 300, user.data());
  ASSERT_TRUE(RawSectorChecks(form1.data(), 300));
  std::array<uint8_t, kRawSectorSize> broken = form1;
  broken[2072] ^= 1;
  ReframeSector(broken.data(), 300, 1);
  EXPECT_EQ(broken, form1) << "the sector's own mode byte wins";
}

TEST(BackupCueTest, TracksAtTheirTocTimesLessTwoSeconds) {
  std::vector<BackupTrack> tracks(3);
  tracks[0] = {.number = 1, .tocStart = 0};                                      // 00:02:00
  tracks[1] = {.number = 2, .tocStart = (1 * 60 + 1) * 75 + 30 - 150, .audio = true};  // 01:01:30
  tracks[2] = {.number = 10, .tocStart = 9000, .dataMode = 2};
  EXPECT_EQ(BackupCueText("disc.bin", tracks),
            "FILE \"disc.bin\" BINARY\r\nREM SESSION 01\r\n"
            "   TRACK 01 MODE1/2352\r\n      INDEX 01 00:00:00\r\n"
            "   TRACK 02 AUDIO\r\n      INDEX 01 00:59:30\r\n"
            "   TRACK 10 MODE2/2352\r\n      INDEX 01 02:00:00\r\n");
}

}  // namespace
}  // namespace voluminar::test
