// The boot catalog of an opened image, and the boot image carried into the next save.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boot_fixture.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::Box;

// A hard disk image of 64 sectors: a boot sector that names FAT16, holding a partition table
// whose one partition runs from sector 1 to the end.
std::string PartitionedDisk(bool withTable) {
  std::string disk = test::BootBytes(64 * 512, "FAT16   ", 54);
  disk.replace(446, 64, std::string(64, '\0'));
  if (!withTable) return disk;
  const uint8_t partition[16] = {0x80, 0, 2, 0, 0x06, 0, 0, 0, 1, 0, 0, 0, 63, 0, 0, 0};
  disk.replace(446, 16, reinterpret_cast<const char*>(partition), 16);
  disk[510] = '\x55';
  disk[511] = '\xAA';
  return disk;
}

struct ReopenCase {
  const char* label;
  std::string bytes;
  uint8_t mediaType;
  int32_t openedSize;  // ImageSize once the saved image is opened
};

class ReopenBootTest : public test::BootTest, public testing::WithParamInterface<ReopenCase> {};

TEST_P(ReopenBootTest, TakesTheWholeBootImageAndCarriesItIntoTheNextSave) {
  const ReopenCase& c = GetParam();
  ASSERT_TRUE(project.LoadBootImage(WriteFile("boot.img", c.bytes)));
  ASSERT_EQ(project.FBoot.MediaType, c.mediaType);
  AddLocal("a.txt", 5000);
  ASSERT_TRUE(project.SaveImage(Out("first.iso")));

  ASSERT_TRUE(project.OpenImage(Out("first.iso")));
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_EQ(project.FKind, kKindBootableData);
  const TBootSetting& source = project.FSourceBoot;
  EXPECT_EQ(source.Platform, 0);
  EXPECT_EQ(source.MediaType, c.mediaType);
  EXPECT_EQ(source.CatalogLba, 20);
  EXPECT_EQ(source.ImageLba, 21);
  EXPECT_EQ(source.ImageSize, c.openedSize);
  EXPECT_TRUE(source.ImageFile.empty());
  EXPECT_EQ(project.FBoot.MediaType, source.MediaType);
  EXPECT_EQ(project.FBoot.ImageSize, source.ImageSize);
  EXPECT_TRUE(project.FBoot.ImageFile.empty());

  AddLocal("b.txt", 70000);
  ASSERT_TRUE(project.SaveImage(Out("second.iso")));
  const std::string first = ReadAll(Out("first.iso"));
  const std::string second = ReadAll(Out("second.iso"));
  const auto blocks = static_cast<uint32_t>((c.openedSize + 2047) / 2048);
  EXPECT_TRUE(test::SameBytes(Blocks(second, 20), Blocks(first, 20)));
  EXPECT_TRUE(test::SameBytes(Blocks(second, 21, blocks), Blocks(first, 21, blocks)));
  EXPECT_EQ(Le32At(Blocks(second, 16), 140), 21 + blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Images, ReopenBootTest,
    testing::Values(
        // The catalog of an emulated floppy says 1 sector; the floppy is taken whole.
        ReopenCase{"Floppy12", test::BootBytes(1228800, "FAT12   ", 54), 1, 1228800},
        ReopenCase{"Floppy144", test::BootBytes(1474560, "FAT12   ", 54), 2, 1474560},
        ReopenCase{"Floppy288", test::BootBytes(2949120, "FAT12   ", 54), 3, 2949120},
        // A hard disk is as large as its partition table says.
        ReopenCase{"HardDisk", PartitionedDisk(true), 4, 32768},
        // Without a table, only the catalog's one sector is known.
        ReopenCase{"HardDiskWithoutTable", PartitionedDisk(false), 4, 512},
        // Not in the tree: the catalog's count, which a save sets to the whole image.
        ReopenCase{"NoEmulation", test::BootBytes(5000), 0, 5120}),
    [](const testing::TestParamInfo<ReopenCase>& tested) { return std::string(tested.param.label); });

class ReadBootInfoTest : public test::BootTest {
 protected:
  // A bootable image of ours with a floppy and a file; its path.
  std::string SavedFloppyImage() {
    EXPECT_TRUE(project.LoadBootImage(WriteFile("boot.img", test::BootBytes(1474560, "FAT12", 54))));
    AddLocal("a.txt", 5000);
    EXPECT_TRUE(project.SaveImage(Out("floppy.iso")));
    return Out("floppy.iso");
  }
  static void Patch(const std::string& path, std::size_t at, uint32_t value) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t bytes[4];
    PutLe32(bytes, value);
    file.seekp(static_cast<std::streamoff>(at));
    file.write(reinterpret_cast<const char*>(bytes), 4);
  }
};

TEST_F(ReadBootInfoTest, AnImageWithoutBootRecordIsPlainData) {
  // Block 17 of a plain image is the supplementary descriptor.
  ASSERT_TRUE(project.LoadBootImage(WriteFile("boot.img", test::BootBytes(2048))));
  ASSERT_TRUE(project.SaveImage(Out("boot.iso")));
  ASSERT_TRUE(project.NewProject(kKindData));
  AddLocal("a.txt", 10);
  ASSERT_TRUE(project.SaveImage(Out("plain.iso")));
  ASSERT_TRUE(project.OpenImage(Out("boot.iso")));
  ASSERT_EQ(project.FKind, kKindBootableData);
  ASSERT_TRUE(project.OpenImage(Out("plain.iso")));
  EXPECT_EQ(project.FKind, kKindData);
  EXPECT_TRUE(interaction.boxes.empty());
}

struct HostileCase {
  const char* label;
  std::size_t at;       // byte of the saved image to change
  int64_t value;        // negative: counted back from the image's last block
  bool bootable;
  int32_t imageSize;
};

class HostileCatalogTest : public ReadBootInfoTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileCatalogTest, OpensWithoutTrustingTheCatalog) {
  const std::string path = SavedFloppyImage();
  const auto blocks = static_cast<int64_t>(fs::file_size(path) / 2048);
  const int64_t value = GetParam().value < 0 ? blocks + GetParam().value : GetParam().value;
  Patch(path, GetParam().at, static_cast<uint32_t>(value));
  ASSERT_TRUE(project.OpenImage(path));
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_EQ(project.FKind, GetParam().bootable ? kKindBootableData : kKindData);
  if (GetParam().bootable) {
    EXPECT_EQ(project.FBoot.ImageSize, GetParam().imageSize);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patches, HostileCatalogTest,
    testing::Values(HostileCase{"CatalogPastTheEnd", 17 * 2048 + 71, 0x7FFFFFF0, false, 0},
                    HostileCase{"CatalogAtTheTopOfTheRange", 17 * 2048 + 71, 0xFFFFFFFF, false, 0},
                    HostileCase{"ImagePastTheEnd", 20 * 2048 + 40, 0x00FFFFFF, false, 0},
                    HostileCase{"ImageAtTheTopOfTheRange", 20 * 2048 + 40, 0xFFFFFFFF, false, 0},
                    // A floppy that would run past the end: only the blocks that are there.
                    HostileCase{"FloppyCutByTheEnd", 20 * 2048 + 40, -2, true, 4096}),
    [](const testing::TestParamInfo<HostileCase>& tested) { return std::string(tested.param.label); });

// Each 2048-byte block in a raw Mode 1 sector: sync, header, the block, zero EDC/ECC.
std::string RawSectors(const std::string& blocks) {
  std::string raw;
  for (std::size_t lba = 0; lba * 2048 < blocks.size(); ++lba) {
    const std::size_t address = lba + 150;
    const auto bcd = [](std::size_t v) { return static_cast<char>((v / 10) << 4 | v % 10); };
    raw += std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12);
    raw += bcd(address / 4500);
    raw += bcd(address / 75 % 60);
    raw += bcd(address % 75);
    raw += '\x01';
    raw += blocks.substr(lba * 2048, 2048);
    raw += std::string(288, '\0');
  }
  return raw;
}

TEST_F(ReadBootInfoTest, RawSectorsGiveTheSameBootImage) {
  const std::string iso = ReadAll(SavedFloppyImage());
  const std::string bin = WriteFile("raw.bin", RawSectors(iso));
  ASSERT_TRUE(project.OpenImage(bin));
  ASSERT_EQ(project.FSectorSize, 2352);
  ASSERT_EQ(project.FKind, kKindBootableData);
  EXPECT_EQ(project.FBoot.ImageSize, 1474560);
  ASSERT_TRUE(project.SaveImage(Out("again.iso")));
  EXPECT_TRUE(test::SameBytes(Blocks(ReadAll(Out("again.iso")), 20, 721), Blocks(iso, 20, 721)));
}

TEST_F(ReadBootInfoTest, ASourceCutInsideTheBootImageFailsTheSave) {
  const std::string path = SavedFloppyImage();
  ASSERT_TRUE(project.OpenImage(path));
  ASSERT_EQ(project.FKind, kKindBootableData);
  fs::resize_file(path, 300 * 2048);
  EXPECT_FALSE(project.SaveImage(Out("out.iso")));
  ASSERT_EQ(interaction.boxes.size(), 2u);
  EXPECT_NE(interaction.boxes[0].text.find("ends inside its boot image"), std::string::npos)
      << interaction.boxes[0].text;
  EXPECT_EQ(interaction.boxes[1], (Box{Box::Kind::Error, "Error occued when saving image file."}));
  EXPECT_FALSE(fs::exists(Out("out.iso")));
}

TEST_F(ReadBootInfoTest, NewProjectIsNoLongerBootable) {
  ASSERT_TRUE(project.OpenImage(SavedFloppyImage()));
  ASSERT_EQ(project.FKind, kKindBootableData);
  ASSERT_TRUE(project.NewProject(kKindData));
  ASSERT_TRUE(project.SaveImage(Out("new.iso")));
  EXPECT_EQ(ReadAll(Out("new.iso")).size(), 23u * 2048);
}

TEST_F(ReadBootInfoTest, ALoadedFileReplacesTheOpenedBootImage) {
  ASSERT_TRUE(project.OpenImage(SavedFloppyImage()));
  const std::string other = test::BootBytes(3000);
  ASSERT_TRUE(project.LoadBootImage(WriteFile("other.bin", other)));
  ASSERT_TRUE(project.SaveImage(Out("other.iso")));
  const std::string image = ReadAll(Out("other.iso"));
  EXPECT_EQ(Le16At(Blocks(image, 20), 38), 6);
  EXPECT_TRUE(test::SameBytes(Blocks(image, 21, 2), other + std::string(4096 - 3000, '\xF6')));
}

}  // namespace
}  // namespace voluminar
