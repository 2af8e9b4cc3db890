// Images with boot entries beside the default one (a UEFI FAT image next to the BIOS loader)
// and images whose system area holds a hybrid MBR or GPT: opened, saved, opened again.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "boot_fixture.h"
#include "core/boot/boot_catalog.h"
#include "core/boot/efi_boot_image.h"

namespace voluminar {
namespace {

using test::Box;
using test::WithTable;

using test::FatImage;
using test::kFatSectors;

class MoreBootEntriesTest : public test::BootTest {
 protected:
  std::vector<CatalogEntry> CatalogOf(const std::string& iso) const {
    const std::string image = ReadAll(iso);
    const uint32_t catalogLba = Le32At(Blocks(image, 17), 71);
    const std::string catalog = Blocks(image, catalogLba, kMaxCatalogBlocks);
    return ReadCatalogEntries(reinterpret_cast<const uint8_t*>(catalog.data()), catalog.size());
  }
  void Patch(const std::string& path, std::size_t at, const std::string& bytes) const {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(MoreBootEntriesTest, BiosAndUefiEntriesAreWrittenReadAndCarriedWhole) {
  const std::string bios = test::BootBytes(5000);
  const std::string fat = FatImage(kFatSectors * 512);
  ASSERT_TRUE(project.LoadBootImage(WriteFile("bios.bin", bios)));
  ASSERT_TRUE(AddEfiBootImage(project, WriteFile("efi.img", fat)));
  AddLocal("a.txt", 5000);
  ASSERT_TRUE(project.SaveImage(Out("first.iso")));

  std::vector<CatalogEntry> entries = CatalogOf(Out("first.iso"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].platform, kPlatformX86);
  EXPECT_EQ(entries[0].loadRba, 21u);
  EXPECT_EQ(entries[1].platform, kPlatformUefi);
  EXPECT_EQ(entries[1].mediaType, 0);
  EXPECT_EQ(entries[1].sectorCount, kFatSectors);
  EXPECT_EQ(entries[1].loadRba, 24u);  // after the 3 blocks of the BIOS image
  const std::string first = ReadAll(Out("first.iso"));
  EXPECT_TRUE(test::SameBytes(Blocks(first, 24, 24).substr(0, fat.size()), fat));

  // Firmware is often told to load 1 sector of a large FAT image: its BPB gives the size.
  Patch(Out("first.iso"), 20 * 2048 + 96 + 6, std::string("\x01\x00", 2));
  ASSERT_TRUE(project.OpenImage(Out("first.iso")));
  EXPECT_TRUE(interaction.boxes.empty());
  ASSERT_EQ(project.FSourceMoreBoot.size(), 1u);
  const TBootSetting& uefi = project.FSourceMoreBoot.front();
  EXPECT_EQ(uefi.Platform, kPlatformUefi);
  EXPECT_EQ(uefi.ImageLba, 24);
  EXPECT_EQ(uefi.ImageSize, static_cast<int32_t>(fat.size()));
  EXPECT_EQ(uefi.LoadSectors, 1);
  EXPECT_TRUE(uefi.ImageFile.empty());
  EXPECT_EQ(project.FMoreBoot.size(), 1u);

  AddLocal("b.txt", 70000);
  ASSERT_TRUE(project.SaveImage(Out("second.iso")));
  EXPECT_TRUE(interaction.boxes.empty());
  entries = CatalogOf(Out("second.iso"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].platform, kPlatformUefi);
  EXPECT_EQ(entries[1].sectorCount, 1);  // as the opened catalog said
  const std::string second = ReadAll(Out("second.iso"));
  EXPECT_TRUE(test::SameBytes(Blocks(second, entries[0].loadRba, 3), Blocks(first, 21, 3)));
  EXPECT_TRUE(test::SameBytes(Blocks(second, entries[1].loadRba, 24), Blocks(first, 24, 24)));
}

TEST_F(MoreBootEntriesTest, UefiAloneIsTheDefaultEntry) {
  ASSERT_TRUE(AddEfiBootImage(project, WriteFile("efi.img", FatImage(kFatSectors * 512))));
  ASSERT_TRUE(project.SaveImage(Out("uefi.iso")));
  const std::vector<CatalogEntry> entries = CatalogOf(Out("uefi.iso"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].platform, kPlatformUefi);
}

TEST_F(MoreBootEntriesTest, AUefiImageMustBeAFatVolume) {
  EXPECT_FALSE(AddEfiBootImage(project, WriteFile("efi.img", test::BootBytes(4096))));
  EXPECT_FALSE(AddEfiBootImage(project, Out("missing.img")));
  ASSERT_EQ(interaction.boxes.size(), 2u);
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
  EXPECT_NE(interaction.boxes[0].text.find("holds no FAT file system"), std::string::npos);
  EXPECT_EQ(project.FKind, kKindData);
}

// Each entry's boot information table names its own new block; the UEFI image is never
// taken for one.
TEST_F(MoreBootEntriesTest, EveryTableFollowsItsOwnImage) {
  const std::string loader = WithTable(test::BootBytes(6000), 900);
  ASSERT_TRUE(project.LoadBootImage(WriteFile("first.bin", loader)));
  TBootSetting second = project.FBoot;
  second.ImageFile = WriteFile("second.bin", loader);
  second.SectionId = "again";
  project.FMoreBoot.push_back(second);
  ASSERT_TRUE(AddEfiBootImage(project, WriteFile("efi.img", FatImage(kFatSectors * 512))));
  ASSERT_TRUE(project.SaveImage(Out("tables.iso")));
  const std::vector<CatalogEntry> entries = CatalogOf(Out("tables.iso"));
  ASSERT_EQ(entries.size(), 3u);
  const std::string saved = ReadAll(Out("tables.iso"));
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].platform, kPlatformX86);
    EXPECT_TRUE(test::SameBytes(Blocks(saved, entries[i].loadRba, 3).substr(0, loader.size()),
                                WithTable(loader, entries[i].loadRba)));
  }

  // Carried from the opened image, the tables are checked against where the images lay.
  ASSERT_TRUE(project.OpenImage(Out("tables.iso")));
  ASSERT_EQ(project.FSourceMoreBoot.size(), 2u);
  AddLocal("pushes.txt", 9000);
  ASSERT_TRUE(project.SaveImage(Out("again.iso")));
  const std::vector<CatalogEntry> again = CatalogOf(Out("again.iso"));
  ASSERT_EQ(again.size(), 3u);
  const std::string resaved = ReadAll(Out("again.iso"));
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_TRUE(test::SameBytes(Blocks(resaved, again[i].loadRba, 3).substr(0, loader.size()),
                                WithTable(loader, again[i].loadRba)));
  EXPECT_TRUE(test::SameBytes(Blocks(resaved, again[2].loadRba, 24), Blocks(saved, entries[2].loadRba, 24)));
}

struct SystemAreaCase {
  const char* label;
  std::size_t at;
  std::string bytes;
  std::string kind;  // empty: nothing there
  bool lost;         // the save leaves it out, and warns
};

void PrintTo(const SystemAreaCase& c, std::ostream* out) { *out << c.label; }

class SystemAreaTest : public MoreBootEntriesTest, public testing::WithParamInterface<SystemAreaCase> {};

TEST_P(SystemAreaTest, IsNamedAndItsLossIsToldOnSave) {
  const SystemAreaCase& c = GetParam();
  ASSERT_TRUE(project.LoadBootImage(WriteFile("bios.bin", test::BootBytes(5000))));
  AddLocal("a.txt", 100);
  ASSERT_TRUE(project.SaveImage(Out("hybrid.iso")));
  Patch(Out("hybrid.iso"), c.at, c.bytes);

  ASSERT_TRUE(project.OpenImage(Out("hybrid.iso")));
  EXPECT_EQ(project.FSystemArea, c.kind);
  ASSERT_TRUE(project.SaveImage(Out("saved.iso")));
  if (!c.lost) {
    EXPECT_TRUE(interaction.boxes.empty());
  } else {
    ASSERT_EQ(interaction.boxes.size(), 1u);
    EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Warning);
    EXPECT_NE(interaction.boxes[0].text.find("system area"), std::string::npos) << interaction.boxes[0].text;
  }
  // What the save left out is zeros there; an MBR without partitions is kept as it is.
  interaction.boxes.clear();
  ASSERT_TRUE(project.OpenImage(Out("saved.iso")));
  EXPECT_EQ(project.FSystemArea, c.lost ? "" : c.kind);
  // A new project has no opened image's system area to lose.
  ASSERT_TRUE(project.OpenImage(Out("hybrid.iso")));
  ASSERT_TRUE(project.NewProject(kKindData));
  AddLocal("b.txt", 100);
  ASSERT_TRUE(project.SaveImage(Out("new.iso")));
  EXPECT_TRUE(interaction.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Areas, SystemAreaTest,
    testing::Values(SystemAreaCase{"Zeros", 0, std::string(16, '\0'), "", false},
                    SystemAreaCase{"Mbr", 510, "\x55\xAA", "MBR (hybrid image)", false},
                    // A GPT signature without a sound header: nothing to bring up to date.
                    SystemAreaCase{"Gpt", 512, "EFI PART", "GPT", true},
                    SystemAreaCase{"Data", 16 * 2048 - 1, "x", "data", true}),
    [](const testing::TestParamInfo<SystemAreaCase>& tested) { return std::string(tested.param.label); });

}  // namespace
}  // namespace voluminar
