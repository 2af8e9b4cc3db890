#include "core/boot/boot_catalog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/model/both_endian.h"

namespace voluminar {
namespace {

TEST(BootCatalog, ValidationEntryAddsUpToZero) {
  const BootBlock catalog = MakeBootCatalog(21, 4, 0);
  const uint8_t* entry = catalog.data();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 4), 24), std::string("Voluminar Boot Record\0\0\0", 24));
  EXPECT_EQ(entry[30], 0x55);
  EXPECT_EQ(entry[31], 0xAA);
  uint16_t sum = 0;
  for (int i = 0; i < 32; i += 2) sum = static_cast<uint16_t>(sum + GetLe16(entry + i));
  EXPECT_EQ(sum, 0);
  EXPECT_NE(GetLe16(entry + 28), 0);
}

TEST(BootCatalog, ChecksumIgnoresWhatTheFieldHeldBefore) {
  uint8_t entry[32] = {1, 0, 0, 0, 'X'};
  entry[28] = 0x12;
  entry[29] = 0x34;
  entry[30] = 0x55;
  entry[31] = 0xAA;
  CatalogChecksum(entry);
  uint16_t sum = 0;
  for (int i = 0; i < 32; i += 2) sum = static_cast<uint16_t>(sum + GetLe16(entry + i));
  EXPECT_EQ(sum, 0);
}

struct EntryCase {
  uint64_t sectors;
  uint8_t mediaType;
  uint16_t written;
};

class DefaultEntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(DefaultEntryTest, SayWhatTheBiosLoads) {
  const BootBlock catalog = MakeBootCatalog(1234567, GetParam().sectors, GetParam().mediaType);
  const uint8_t* entry = catalog.data() + 32;
  EXPECT_EQ(entry[0], 0x88);
  EXPECT_EQ(entry[1], GetParam().mediaType);
  EXPECT_EQ(GetLe16(entry + 2), 0);  // load segment: the default
  EXPECT_EQ(entry[4], 6);
  EXPECT_EQ(GetLe16(entry + 6), GetParam().written);
  EXPECT_EQ(GetLe32(entry + 8), 1234567u);
  for (std::size_t i = 48; i < catalog.size(); ++i) ASSERT_EQ(catalog[i], 0) << i;
  const CatalogEntry read = ReadCatalogEntry(catalog.data());
  EXPECT_EQ(read.platform, 0);
  EXPECT_EQ(read.mediaType, GetParam().mediaType);
  EXPECT_EQ(read.sectorCount, GetParam().written);
  EXPECT_EQ(read.loadRba, 1234567u);
}

INSTANTIATE_TEST_SUITE_P(Counts, DefaultEntryTest,
                         testing::Values(EntryCase{4, 0, 4}, EntryCase{2881, 0, 2881}, EntryCase{65535, 0, 65535},
                                         // Too many for the field: as many as it holds.
                                         EntryCase{65536, 0, 65535}, EntryCase{70000, 0, 65535},
                                         // Emulated media load one sector, whatever their size.
                                         EntryCase{2400, 1, 1}, EntryCase{2880, 2, 1}, EntryCase{5760, 3, 1},
                                         EntryCase{100000, 4, 1}));

TEST(BootRecord, NamesTheCatalogAndIsReadBack) {
  const BootBlock record = MakeBootRecord(257);
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 1), 6), "CD001\x01");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 7), 32),
            std::string("EL TORITO SPECIFICATION") + std::string(9, '\0'));
  EXPECT_EQ(GetLe32(record.data() + 71), 257u);
  for (std::size_t i = 75; i < record.size(); ++i) ASSERT_EQ(record[i], 0) << i;
  EXPECT_EQ(BootRecordCatalogLba(record.data()), 257u);
}

TEST(BootRecord, OtherDescriptorsAreNotBootRecords) {
  BootBlock supplementary = MakeBootRecord(20);
  supplementary[0] = 2;
  EXPECT_FALSE(BootRecordCatalogLba(supplementary.data()));
  BootBlock otherSystem = MakeBootRecord(20);
  std::memcpy(otherSystem.data() + 7, "EL TORITO SPECIFICATIOM", 23);
  EXPECT_FALSE(BootRecordCatalogLba(otherSystem.data()));
  BootBlock notDescriptor = MakeBootRecord(20);
  notDescriptor[5] = '2';
  EXPECT_FALSE(BootRecordCatalogLba(notDescriptor.data()));
}

}  // namespace
}  // namespace voluminar
