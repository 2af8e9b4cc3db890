// A local boot image file taken into a project and written into a saved image.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/boot/boot_catalog.h"
#include "boot_fixture.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::Box;

// Leaves the choice to the file's size and boot sector; the other values force an emulation.
constexpr BootEmulation kContents = BootEmulation::FromContents;

// One file to load and what has to come of it. With emulation the catalog asks for 1 sector, the
// boot sector, as the rest is reached through the emulated disk. Without it, sectorCount is size /
// 512 rounded up. In both cases blocks is size / 2048 rounded up.
struct LoadCase {
  const char* label;
  std::size_t size;
  std::string fileSystem;  // put at offset
  std::size_t offset;
  uint8_t mediaType;
  uint16_t sectorCount;  // in the catalog
  uint32_t blocks;       // of the boot image in the saved image
  BootEmulation emulation;
};

// The TEST_F tests on this class run once and have no parameter, so they must not call GetParam().
class LoadBootImageTest : public test::BootTest, public testing::WithParamInterface<LoadCase> {};

// Loading only settles the kind, media type, size and path; the catalog and image blocks are
// checked after the save, which lays them out. With no UDF the order is fixed: descriptors in
// blocks 16 to 19, the catalog in 20, the image from 21, then the path tables.
TEST_P(LoadBootImageTest, ChoosesTheEmulationAndIsWrittenWhole) {
  const LoadCase& c = GetParam();
  const std::string bytes = test::BootBytes(c.size, c.fileSystem, c.offset);
  const std::string file = WriteFile("boot.img", bytes);
  AddLocal("readme.txt", 3000);

  ASSERT_TRUE(project.LoadBootImage(file, c.emulation));
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_EQ(project.FKind, kKindBootableData);
  EXPECT_EQ(project.FBoot.MediaType, c.mediaType);
  EXPECT_EQ(project.FBoot.ImageSize, static_cast<int32_t>(c.size));
  EXPECT_EQ(project.FBoot.ImageFile, file);

  ASSERT_TRUE(project.SaveImage(Out("boot.iso")));
  const std::string image = ReadAll(Out("boot.iso"));
  // Block 17 is the boot record, then the supplementary descriptor and the terminator.
  EXPECT_EQ(BootRecordCatalogLba(reinterpret_cast<const uint8_t*>(image.data()) + 17 * 2048), 20u);
  EXPECT_EQ(image[18 * 2048], 2);
  // Where char is signed, the byte 255 would compare as -1 without the cast.
  EXPECT_EQ(static_cast<uint8_t>(image[19 * 2048]), 255);
  EXPECT_EQ(project.FBoot.CatalogLba, 20);
  EXPECT_EQ(project.FBoot.ImageLba, 21);

  const std::string catalog = Blocks(image, 20);
  // The default entry starts at byte 32, behind the validation entry. 0x88 marks it bootable, byte
  // 33 is the media type, 38 the sector count and 40 the image's first block.
  EXPECT_EQ(static_cast<uint8_t>(catalog[32]), 0x88);
  EXPECT_EQ(catalog[33], static_cast<char>(c.mediaType));
  EXPECT_EQ(Le16At(catalog, 38), c.sectorCount);
  EXPECT_EQ(Le32At(catalog, 40), 21u);

  // The file, then F6 to the end of its last block.
  const std::string written = Blocks(image, 21, c.blocks);
  EXPECT_TRUE(test::SameBytes(written.substr(0, c.size), bytes));
  // A file that fills its last block compares two empty strings here. Floppy144PlusOne has 721 *
  // 2048 - 1474561 = 2047 bytes of F6.
  EXPECT_TRUE(test::SameBytes(written.substr(c.size), std::string(c.blocks * 2048 - c.size, '\xF6')));
  // The path tables follow it; the volume size counts every block.
  const std::string pvd = Blocks(image, 16);
  // Byte 140 of a volume descriptor names its little-endian path table and byte 80 the volume's
  // size in blocks. For a 720-block floppy image the primary table is at 741 and the supplementary
  // one at 742.
  EXPECT_EQ(Le32At(pvd, 140), 21 + c.blocks);
  EXPECT_EQ(Le32At(pvd, 80), image.size() / 2048);
  EXPECT_EQ(Le32At(Blocks(image, 18), 140), 22 + c.blocks);
}

// Size is looked at before the file system: exactly a floppy's size gives that floppy, even with
// FAT16 inside. Otherwise FAT16, FAT32 and NTFS mean a hard disk, while FAT12 or an unknown sector
// means no emulation. The 1474561-byte file rounds up to 2881 sectors and 721 blocks. Labels
// become part of the test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Images, LoadBootImageTest,
    testing::Values(LoadCase{"Floppy144", 1474560, "FAT12   ", 54, 2, 1, 720, kContents},
                    // One byte too many for a floppy: no emulation, the whole file loaded.
                    LoadCase{"Floppy144PlusOne", 1474561, "FAT12   ", 54, 0, 2881, 721, kContents},
                    LoadCase{"Floppy12", 1228800, "FAT12   ", 54, 1, 1, 600, kContents},
                    LoadCase{"Floppy288", 2949120, "FAT12   ", 54, 3, 1, 1440, kContents},
                    // A floppy's size makes a floppy whatever the boot sector holds.
                    LoadCase{"Floppy144WithoutBpb", 1474560, "", 0, 2, 1, 720, kContents},
                    LoadCase{"Fat16OfAFloppysSize", 1474560, "FAT16   ", 54, 2, 1, 720, kContents},
                    LoadCase{"Fat12OfNoFloppySize", 737280, "FAT12   ", 54, 0, 1440, 360, kContents},
                    LoadCase{"Fat16IsAHardDisk", 2097152, "FAT16   ", 54, 4, 1, 1024, kContents},
                    LoadCase{"Fat32IsAHardDisk", 10000, "FAT32   ", 82, 4, 1, 5, kContents},
                    LoadCase{"NtfsIsAHardDisk", 2048, "NTFS    ", 3, 4, 1, 1, kContents},
                    LoadCase{"Unknown", 2048, "", 0, 0, 4, 1, kContents},
                    // Shorter than a boot sector: judged by what it has.
                    LoadCase{"Tiny", 100, "", 0, 0, 1, 1, kContents},
                    // Chosen by the person.
                    LoadCase{"FloppyChosenNoEmulation", 1474560, "FAT12   ", 54, 0, 2880, 720, BootEmulation::None},
                    LoadCase{"FloppyChosenHardDisk", 1474560, "FAT12   ", 54, 4, 1, 720, BootEmulation::HardDisk},
                    LoadCase{"UnknownChosenFloppy", 2949120, "", 0, 3, 1, 1440, BootEmulation::Floppy}),
    [](const testing::TestParamInfo<LoadCase>& tested) { return std::string(tested.param.label); });

TEST_F(LoadBootImageTest, TheBootRecordOutlivesTheFinalDescriptorPass) {
  ASSERT_TRUE(project.LoadBootImage(WriteFile("boot.img", test::BootBytes(1474560, "FAT12", 54))));
  ASSERT_TRUE(project.SaveImage(Out("boot.iso")));
  const std::string image = ReadAll(Out("boot.iso"));
  const BootBlock record = MakeBootRecord(20);
  // The whole block is compared, so a later pass that took block 17 for a volume descriptor and
  // filled in sizes or dates would show.
  EXPECT_TRUE(test::SameBytes(Blocks(image, 17), std::string(record.begin(), record.end())));
  // Saving again lays the boot blocks out the same way.
  ASSERT_TRUE(project.SaveImage(Out("again.iso")));
  const std::string again = ReadAll(Out("again.iso"));
  EXPECT_TRUE(test::SameBytes(Blocks(again, 17), Blocks(image, 17)));
  // 721 blocks are the catalog and the 720 of the image. Nothing in them may depend on the time or
  // on what the first save left in the project.
  EXPECT_TRUE(test::SameBytes(Blocks(again, 20, 721), Blocks(image, 20, 721)));
}

TEST_F(LoadBootImageTest, WithUdfTheCatalogFollowsTheUdfArea) {
  // Read, changed and applied as a whole, so that the other properties keep their values.
  VolumeProperties properties = project.ReadVolumeProperties();
  properties.udf = true;
  project.ApplyVolumeProperties(properties);
  AddLocal("readme.txt", 3000);
  ASSERT_TRUE(project.LoadBootImage(WriteFile("boot.img", test::BootBytes(1474560, "FAT12", 54))));
  ASSERT_TRUE(project.SaveImage(Out("udf.iso")));
  const std::string image = ReadAll(Out("udf.iso"));
  // One UDF block fewer than without a boot record, so that its anchor stays in block 256.
  EXPECT_EQ(project.FBoot.CatalogLba, 257);
  EXPECT_EQ(project.FBoot.ImageLba, 258);
  EXPECT_EQ(BootRecordCatalogLba(reinterpret_cast<const uint8_t*>(image.data()) + 17 * 2048), 257u);
  EXPECT_EQ(Le16At(Blocks(image, 256), 0), 2);  // the UDF anchor's tag
  EXPECT_EQ(Le32At(Blocks(image, 257), 40), 258u);
  // 720 blocks are exactly 1474560 bytes, so there is no F6 filling to allow for. The path table
  // then starts at 258 + 720 = 978.
  EXPECT_TRUE(test::SameBytes(Blocks(image, 258, 720), test::BootBytes(1474560, "FAT12", 54)));
  EXPECT_EQ(Le32At(Blocks(image, 16), 140), 258u + 720);
}

// make is a plain function pointer, so its lambdas can capture nothing and learn the place only
// from path. reason is the part of the message that tells this failure from the others.
struct FailureCase {
  const char* label;
  void (*make)(const std::string& path);
  const char* reason;
  BootEmulation emulation;
};

class LoadBootImageFailureTest : public test::BootTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(LoadBootImageFailureTest, ShowsTheReasonAndLeavesTheProject) {
  const std::string path = Out("boot.img");
  // Runs before the load and may leave nothing at path, as the Missing case does.
  GetParam().make(path);
  EXPECT_FALSE(project.LoadBootImage(path, GetParam().emulation));
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
  EXPECT_NE(interaction.boxes[0].text.find(path), std::string::npos) << interaction.boxes[0].text;
  EXPECT_NE(interaction.boxes[0].text.find(GetParam().reason), std::string::npos) << interaction.boxes[0].text;
  // A refused file must leave the project as it was new: still a data project, with no path or
  // size of a half-taken boot image.
  EXPECT_EQ(project.FKind, kKindData);
  EXPECT_TRUE(project.FBoot.ImageFile.empty());
  EXPECT_EQ(project.FBoot.ImageSize, 0);
}

// The first two reasons are the system's own error texts. The last file is refused only because a
// floppy was asked for; by its contents the same size loads without emulation, as Floppy144PlusOne
// shows.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadBootImageFailureTest,
    testing::Values(
        FailureCase{"Missing", [](const std::string&) {},
                    "No such file or directory", kContents},
        FailureCase{"Folder",
                    [](const std::string& path) { fs::create_directory(path); },
                    "Is a directory", kContents},
        FailureCase{"Empty",
                    [](const std::string& path) { std::ofstream{path}; },
                    "empty", kContents},
        FailureCase{"FloppyOfNoFloppySize",
                    [](const std::string& path) { std::ofstream(path) << test::BootBytes(1474561, "FAT12", 54); },
                    "is 1474561 bytes; an emulated floppy is 1,228,800, 1,474,560 or 2,949,120 bytes.",
                    BootEmulation::Floppy}),
    [](const testing::TestParamInfo<FailureCase>& tested) { return std::string(tested.param.label); });

TEST_F(LoadBootImageTest, ABootFileThatShrankFailsTheSave) {
  const std::string file = WriteFile("boot.img", test::BootBytes(1474560, "FAT12", 54));
  ASSERT_TRUE(project.LoadBootImage(file));
  // Cut after loading, because the save reads the file again and relies on the size noted at load
  // time. It finds 4096 bytes, or two blocks, too few.
  fs::resize_file(file, 1474560 - 4096);
  EXPECT_FALSE(project.SaveImage(Out("boot.iso")));
  // First the reason, then the general message of a failed save. No partial image may stay behind.
  ASSERT_EQ(interaction.boxes.size(), 2u);
  EXPECT_NE(interaction.boxes[0].text.find("shorter"), std::string::npos) << interaction.boxes[0].text;
  EXPECT_EQ(interaction.boxes[1], (Box{Box::Kind::Error, "Error occued when saving image file."}));
  EXPECT_FALSE(fs::exists(Out("boot.iso")));
}

TEST_F(LoadBootImageTest, ABootFileThatGrewIsWrittenAtItsLoadedSize) {
  const std::string bytes = test::BootBytes(5000);
  const std::string file = WriteFile("boot.bin", bytes);
  ASSERT_TRUE(project.LoadBootImage(file));
  // The file now has 15000 bytes, but the layout was settled with 5000.
  WriteFile("boot.bin", bytes + std::string(10000, 'x'));
  ASSERT_TRUE(project.SaveImage(Out("boot.iso")));
  const std::string image = ReadAll(Out("boot.iso"));
  // Three blocks hold 6144 bytes: the 5000 loaded and 1144 of F6. Reading on to the end of the
  // block would put x there instead, and using the new size would move the path table from block
  // 24.
  EXPECT_TRUE(test::SameBytes(Blocks(image, 21, 3), bytes + std::string(3 * 2048 - 5000, '\xF6')));
  EXPECT_EQ(Le32At(Blocks(image, 16), 140), 24u);
}

}  // namespace
}  // namespace voluminar
