/*
 * Checks the El Torito boot catalog and the boot record that points to it, both as bytes at fixed
 * offsets and by reading them back. Catalogs from MakeBootCatalog go through ReadCatalogEntries,
 * which shows what a round trip keeps and what it clamps or reorders. CatalogBytes instead puts
 * catalogs together by hand, so that the reader also meets damaged and unusual ones. A catalog is
 * a row of 32-byte entries: the validation entry, the default entry, then sections of one header
 * and its entries.
 */
#include "core/boot/boot_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/both_endian.h"

namespace voluminar {
namespace {

// The lone image becomes the default entry, so the catalog has no section. Sectors and media type
// come here in the opposite order to CatalogImage's fields, and the empty last two fields leave
// load size and system type to be worked out.
std::vector<uint8_t> OneEntryCatalog(uint32_t imageLba, uint64_t sectors, uint8_t mediaType) {
  return MakeBootCatalog({CatalogImage{kPlatformX86, mediaType, sectors, imageLba, {}, {}, {}}});
}

TEST(BootCatalog, ValidationEntryAddsUpToZero) {
  const std::vector<uint8_t> catalog = OneEntryCatalog(21, 4, 0);
  ASSERT_EQ(catalog.size(), 2048u);
  const uint8_t* entry = catalog.data();
  // The length is given because the bytes hold zeros, at which a plain C string would end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), 4), std::string("\x01\x00\x00\x00", 4));
  // The name has 21 characters and three zeros fill it up to 24, which ends right before the
  // checksum word at 28.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 4), 24), std::string("Voluminar Boot Record\0\0\0", 24));
  EXPECT_EQ(entry[30], 0x55);
  EXPECT_EQ(entry[31], 0xAA);
  uint16_t sum = 0;
  // The 16 little-endian words, checksum included, must add up to zero modulo 65536. The sum is
  // computed as int, and the cast back drops the carry.
  for (int i = 0; i < 32; i += 2) sum = static_cast<uint16_t>(sum + GetLe16(entry + i));
  EXPECT_EQ(sum, 0);
  EXPECT_NE(GetLe16(entry + 28), 0);
}

// The words without the checksum add up to 0x0001 + 0x0058 + 0xAA55 = 0xAAAE, so the field must
// become 0x5552. If the old 0x3412 were counted as well, the result would be 0x2140 and the sum
// would not be zero.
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

// The written field is the expected 16-bit count in the entry, which differs from sectors when the
// size does not fit or the media is emulated.
struct EntryCase {
  uint64_t sectors;
  uint8_t mediaType;
  uint16_t written;
};

class DefaultEntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(DefaultEntryTest, SayWhatTheBiosLoads) {
  const std::vector<uint8_t> catalog = OneEntryCatalog(1234567, GetParam().sectors, GetParam().mediaType);
  // The default entry comes straight after the 32-byte validation entry.
  const uint8_t* entry = catalog.data() + 32;
  EXPECT_EQ(entry[0], 0x88);
  EXPECT_EQ(entry[1], GetParam().mediaType);
  EXPECT_EQ(GetLe16(entry + 2), 0);  // load segment: the default
  // This is the system type an x86 image gets when it brings none of its own.
  EXPECT_EQ(entry[4], 6);
  EXPECT_EQ(GetLe16(entry + 6), GetParam().written);
  EXPECT_EQ(GetLe32(entry + 8), 1234567u);
  // One image needs no section header, so the rest of the block must be zero. ASSERT stops at the
  // first wrong byte instead of reporting up to 2000 of them.
  for (std::size_t i = 48; i < catalog.size(); ++i) ASSERT_EQ(catalog[i], 0) << i;
  const std::vector<CatalogEntry> entries = ReadCatalogEntries(catalog.data(), catalog.size());
  ASSERT_EQ(entries.size(), 1u);
  const CatalogEntry& read = entries.front();
  EXPECT_EQ(read.platform, 0);
  EXPECT_EQ(read.mediaType, GetParam().mediaType);
  EXPECT_EQ(read.sectorCount, GetParam().written);
  EXPECT_EQ(read.loadRba, 1234567u);
}

// Cutting the count to 16 bits would turn 65536 into 0 and 70000 into 4464, so the field has to
// stop at 65535 instead.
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
  // The identifier has 23 characters and is padded with zeros, not blanks, to 32 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 7), 32),
            std::string("EL TORITO SPECIFICATION") + std::string(9, '\0'));
  // 257 is 0x0101, stored as 01 01 00 00, so a field written high byte first would read as another
  // number.
  EXPECT_EQ(GetLe32(record.data() + 71), 257u);
  for (std::size_t i = 75; i < record.size(); ++i) ASSERT_EQ(record[i], 0) << i;
  EXPECT_EQ(BootRecordCatalogLba(record.data()), 257u);
}

// Each descriptor starts as a good boot record and is changed in one place, so each of the three
// checks must reject by itself: the type at 0, the system identifier at 7 and the standard
// identifier at 1.
TEST(BootRecord, OtherDescriptorsAreNotBootRecords) {
  BootBlock supplementary = MakeBootRecord(20);
  supplementary[0] = 2;
  EXPECT_FALSE(BootRecordCatalogLba(supplementary.data()));
  BootBlock otherSystem = MakeBootRecord(20);
  // Just the last letter differs, which a comparison of a shorter prefix would miss.
  std::memcpy(otherSystem.data() + 7, "EL TORITO SPECIFICATIOM", 23);
  EXPECT_FALSE(BootRecordCatalogLba(otherSystem.data()));
  BootBlock notDescriptor = MakeBootRecord(20);
  notDescriptor[5] = '2';
  EXPECT_FALSE(BootRecordCatalogLba(notDescriptor.data()));
}

// Catalogs put together entry by entry, as other tools (or damage) leave them.
class CatalogBytes {
 public:
  // The checksum is computed after the other bytes are set, because it covers them all. Flipping
  // its lowest bit afterwards leaves the sum off by one, the smallest possible error.
  CatalogBytes& Validation(uint8_t platform, bool goodChecksum = true) {
    uint8_t entry[32] = {1, platform};
    std::memcpy(entry + 4, "someone", 7);
    entry[30] = 0x55;
    entry[31] = 0xAA;
    CatalogChecksum(entry);
    if (!goodChecksum) entry[28] ^= 1;
    bytes_.insert(bytes_.end(), entry, entry + 32);
    return *this;
  }
  // Serves for the default entry and for section entries, which share this layout. The media byte
  // is stored as given, so a test can add the 0x20 bit that announces extension entries.
  CatalogBytes& Entry(uint8_t indicator, uint8_t media, uint16_t count, uint32_t lba) {
    uint8_t entry[32] = {indicator, media};
    PutLe16(entry + 6, count);
    PutLe32(entry + 8, lba);
    bytes_.insert(bytes_.end(), entry, entry + 32);
    return *this;
  }
  // Indicator 0x90 says that more sections follow and 0x91 that this is the last. The count is a
  // bare claim, not compared with the entries added afterwards, so a header can promise too much.
  // An id longer than the 28 bytes left in the entry is cut.
  CatalogBytes& Header(uint8_t indicator, uint8_t platform, uint16_t count, const std::string& id) {
    uint8_t entry[32] = {indicator, platform};
    PutLe16(entry + 2, count);
    std::memcpy(entry + 4, id.data(), std::min<std::size_t>(id.size(), 28));
    bytes_.insert(bytes_.end(), entry, entry + 32);
    return *this;
  }
  // An extension entry starts with 0x44, and its 0x20 bit says that another one follows.
  CatalogBytes& Extension(bool more) {
    uint8_t entry[32] = {0x44, static_cast<uint8_t>(more ? 0x20 : 0)};
    bytes_.insert(bytes_.end(), entry, entry + 32);
    return *this;
  }
  // Headers of empty sections, none the last, up to size bytes.
  CatalogBytes& EndlessSections(std::size_t size) {
    while (bytes_.size() + 32 <= size) Header(0x90, 0xEF, 0, "again");
    // With size 4096, the 64 bytes of validation and default entry leave room for 126 headers.
    // They fill both blocks to the last byte, so there is no zero padding at which a reader would
    // stop.
    return *this;
  }
  // Pads with zeros up to size but does not cut, so a size below what was added has no effect.
  // Block(128) after four entries gives exactly those four and no padding.
  std::vector<uint8_t> Block(std::size_t size = 2048) const {
    std::vector<uint8_t> block = bytes_;
    block.resize(std::max(size, block.size()));
    return block;
  }

 private:
  std::vector<uint8_t> bytes_;
};

struct ExpectedEntry {
  uint8_t platform;
  uint8_t mediaType;
  uint16_t sectorCount;
  uint32_t loadRba;
  std::string sectionId;
};

// The label also becomes the name of the test, so it must be unique and made of letters, digits or
// underscores.
struct CatalogCase {
  const char* label;
  std::vector<uint8_t> catalog;
  std::vector<ExpectedEntry> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CatalogCase. A failure then shows the label instead of a dump of the struct.
void PrintTo(const CatalogCase& c, std::ostream* out) { *out << c.label; }

class ReadCatalogTest : public testing::TestWithParam<CatalogCase> {};

TEST_P(ReadCatalogTest, FindsEveryBootableEntryAndNoMore) {
  const CatalogCase& c = GetParam();
  const std::vector<CatalogEntry> entries = ReadCatalogEntries(c.catalog.data(), c.catalog.size());
  // The loop below indexes both lists by the same number, so unequal sizes must end the test here.
  ASSERT_EQ(entries.size(), c.expected.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].platform, c.expected[i].platform);
    EXPECT_EQ(entries[i].mediaType, c.expected[i].mediaType);
    EXPECT_EQ(entries[i].sectorCount, c.expected[i].sectorCount);
    EXPECT_EQ(entries[i].loadRba, c.expected[i].loadRba);
    EXPECT_EQ(entries[i].sectionId, c.expected[i].sectionId);
  }
}

// What the reader must return for Validation(0) followed by Entry(0x88, 0, 4, 30). A default entry
// belongs to no section, so its id is empty.
const ExpectedEntry kDefault{0, 0, 4, 30, ""};

// A section that does not fit is dropped whole: with 65535 entries promised, or two promised and
// one present before byte 128, even the entry that is there is not returned. An entry that is not
// bootable counts towards its header's number but is not returned, while extension entries do not
// count. Without a valid validation entry nothing is returned, not even the default entry.
INSTANTIATE_TEST_SUITE_P(
    Catalogs, ReadCatalogTest,
    testing::Values(
        CatalogCase{"DefaultOnly", CatalogBytes().Validation(0).Entry(0x88, 0, 4, 30).Block(), {kDefault}},
        // BIOS and UEFI, as a rescue image has them; the default entry takes the
        // validation entry's platform.
        CatalogCase{"TwoSections",
                    CatalogBytes()
                        .Validation(0)
                        .Entry(0x88, 0, 4, 30)
                        .Header(0x90, 0, 1, "BIOS")
                        .Entry(0x88, 2, 1, 40)
                        .Header(0x91, 0xEF, 2, "UEFI")
                        .Entry(0x88, 0, 5760, 50)
                        .Entry(0x88, 0, 1, 60)
                        .Block(),
                    {kDefault, {0, 2, 1, 40, "BIOS"}, {0xEF, 0, 5760, 50, "UEFI"}, {0xEF, 0, 1, 60, "UEFI"}}},
        CatalogCase{"UefiDefault", CatalogBytes().Validation(0xEF).Entry(0x88, 0, 1, 30).Block(),
                    {{0xEF, 0, 1, 30, ""}}},
        // An entry whose media byte says extension entries follow: they are passed over, and
        // the bits beside the emulation are not part of it.
        CatalogCase{"ExtensionEntries",
                    CatalogBytes()
                        .Validation(0)
                        .Entry(0x88, 0, 4, 30)
                        .Header(0x91, 0xEF, 2, "")
                        .Entry(0x88, 0x20, 8, 40)
                        .Extension(true)
                        .Extension(false)
                        .Entry(0x88, 0, 9, 50)
                        .Block(),
                    {kDefault, {0xEF, 0, 8, 40, ""}, {0xEF, 0, 9, 50, ""}}},
        CatalogCase{"NotBootableSectionEntry",
                    CatalogBytes()
                        .Validation(0)
                        .Entry(0x88, 0, 4, 30)
                        .Header(0x91, 0xEF, 2, "x")
                        .Entry(0x00, 0, 8, 40)
                        .Entry(0x88, 0, 9, 50)
                        .Block(),
                    {kDefault, {0xEF, 0, 9, 50, "x"}}},
        // The last section ends the catalog, whatever follows it.
        CatalogCase{"AfterTheLastSection",
                    CatalogBytes()
                        .Validation(0)
                        .Entry(0x88, 0, 4, 30)
                        .Header(0x91, 0xEF, 1, "")
                        .Entry(0x88, 0, 8, 40)
                        .Header(0x91, 0xEF, 1, "")
                        .Entry(0x88, 0, 9, 50)
                        .Block(),
                    {kDefault, {0xEF, 0, 8, 40, ""}}},
        CatalogCase{"NoHeaderWhereOneShouldBe",
                    CatalogBytes().Validation(0).Entry(0x88, 0, 4, 30).Entry(0x88, 0, 9, 50).Block(), {kDefault}},
        CatalogCase{"HeaderPromisingMoreThanTheCatalogHolds",
                    CatalogBytes()
                        .Validation(0)
                        .Entry(0x88, 0, 4, 30)
                        .Header(0x91, 0xEF, 65535, "")
                        .Entry(0x88, 0, 8, 40)
                        .Block(),
                    {kDefault}},
        // A damaged catalog whose sections never say they are the last runs to the end of
        // the blocks read, and no further.
        CatalogCase{"SectionsWithoutEnd",
                    CatalogBytes().Validation(0).Entry(0x88, 0, 4, 30).EndlessSections(4096).Block(4096), {kDefault}},
        CatalogCase{"SectionCutByTheEnd",
                    CatalogBytes()
                        .Validation(0)
                        .Entry(0x88, 0, 4, 30)
                        .Header(0x91, 0xEF, 2, "")
                        .Entry(0x88, 0, 8, 40)
                        .Block(128),
                    {kDefault}},
        CatalogCase{"WrongChecksum", CatalogBytes().Validation(0, false).Entry(0x88, 0, 4, 30).Block(), {}},
        CatalogCase{"NoValidationEntry", CatalogBytes().Entry(0x88, 0, 4, 30).Entry(0x88, 0, 4, 30).Block(), {}},
        CatalogCase{"ShorterThanTwoEntries", CatalogBytes().Validation(0).Block(32), {}}),
    [](const testing::TestParamInfo<CatalogCase>& tested) { return std::string(tested.param.label); });

// The first image is the default entry and stays outside the sections. The others are grouped by
// platform and id in order of first appearance, so the second UEFI image moves ahead of the
// floppy.
TEST(BootCatalog, SectionsGroupEntriesByPlatformAndIdAndReadBack) {
  const std::vector<CatalogImage> images{{kPlatformX86, 0, 4, 30, "", {}, {}},
                                         {kPlatformUefi, 0, 5760, 40, "UEFI", {}, {}},
                                         {kPlatformX86, 2, 2880, 50, "floppy", {}, {}},
                                         {kPlatformUefi, 0, 70000, 60, "UEFI", {}, {}}};
  EXPECT_EQ(CatalogSections(images), 2u);
  const std::vector<uint8_t> catalog = MakeBootCatalog(images);
  ASSERT_EQ(catalog.size(), 2048u);
  // The first section goes on, the second is the last; entries of one section stand together.
  EXPECT_EQ(catalog[64], 0x90);
  EXPECT_EQ(catalog[65], 0xEF);
  // With two entries, the section takes 32 * (1 + 2) = 96 bytes from 64 on, which puts the next
  // header at 160.
  EXPECT_EQ(GetLe16(catalog.data() + 66), 2);
  EXPECT_EQ(catalog[160], 0x91);
  EXPECT_EQ(catalog[161], 0);
  EXPECT_EQ(GetLe16(catalog.data() + 162), 1);
  const std::vector<CatalogEntry> read = ReadCatalogEntries(catalog.data(), catalog.size());
  ASSERT_EQ(read.size(), 4u);
  // This is catalog order, not the order of the images: 60 comes before 50. The 70000 sectors are
  // clamped to 65535, and the emulated floppy loads one sector.
  const ExpectedEntry expected[] = {{0, 0, 4, 30, ""}, {0xEF, 0, 5760, 40, "UEFI"}, {0xEF, 0, 65535, 60, "UEFI"},
                           {0, 2, 1, 50, "floppy"}};
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].platform, expected[i].platform);
    EXPECT_EQ(read[i].mediaType, expected[i].mediaType);
    EXPECT_EQ(read[i].sectorCount, expected[i].sectorCount);
    EXPECT_EQ(read[i].loadRba, expected[i].loadRba);
    EXPECT_EQ(read[i].sectionId, expected[i].sectionId);
  }
}

// An entry carried from an opened image says what it said there; a new one what its image
// calls for.
TEST(BootCatalog, KeptLoadSizeAndSystemTypeAreWrittenAsTheyWere) {
  // The last two fields are the kept load size and system type. A kept 0 is a value of its own and
  // is written as 0, unlike an empty field, which is worked out from the image.
  const std::vector<CatalogImage> images{{kPlatformX86, 0, 76, 30, "", 4, 0},
                                         {kPlatformUefi, 0, 5760, 40, "", 0, 0xEF},
                                         {kPlatformX86, 0, 76, 50, "new", {}, {}},
                                         {kPlatformUefi, 2, 2880, 60, "", 7, {}}};
  const std::vector<uint8_t> catalog = MakeBootCatalog(images);
  const std::vector<CatalogEntry> read = ReadCatalogEntries(catalog.data(), catalog.size());
  ASSERT_EQ(read.size(), 4u);
  // The second and fourth images share platform and empty id, so they stand together before "new".
  // The kept 7 wins over the single sector an emulated floppy would otherwise load, and without a
  // kept type UEFI gets 0 where x86 gets 6.
  const std::pair<uint16_t, uint8_t> expected[] = {{4, 0}, {0, 0xEF}, {7, 0}, {76, 6}};
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].sectorCount, expected[i].first);
    EXPECT_EQ(read[i].systemType, expected[i].second);
  }
}

TEST(BootCatalog, ACatalogOfManyEntriesTakesMoreBlocks) {
  std::vector<CatalogImage> images{{kPlatformX86, 0, 4, 30, "", {}, {}}};
  // All 70 share one platform and id and so form a single section. The first block has room for 61
  // of them after the three leading entries, so the section runs across the block boundary.
  for (uint32_t i = 0; i < 70; ++i) images.push_back({kPlatformUefi, 0, 1, 100 + i, "", {}, {}});
  const std::vector<uint8_t> catalog = MakeBootCatalog(images);
  // 32 bytes each: the validation entry, the default one, one header, 70 entries.
  EXPECT_EQ(catalog.size(), 4096u);
  // The count passed includes the default image: 71 images, one header and the validation entry
  // make 73 * 32 = 2336 bytes, which is more than one block.
  EXPECT_EQ(CatalogBlocks(images.size(), 1), 2u);
  const std::vector<CatalogEntry> read = ReadCatalogEntries(catalog.data(), catalog.size());
  ASSERT_EQ(read.size(), images.size());
  EXPECT_EQ(read.back().loadRba, 169u);
}

}  // namespace
}  // namespace voluminar
