// A boot information table follows its boot image to the image's new place, and nothing that
// only looks like one is changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boot_fixture.h"
#include "support/run_command.h"

namespace voluminar {
namespace {

using test::WithTable;

namespace fs = std::filesystem;

constexpr std::size_t kBootFileSize = 10000;

class BootInfoTableTest : public test::BootTest {
 protected:
  // The saved image's boot image, as many bytes as the boot file has.
  std::string SavedBootFile(const std::string& iso, uint32_t imageLba) const {
    return ReadAll(iso).substr(std::size_t{imageLba} * 2048, kBootFileSize);
  }

  // An image made by xorriso with boot.bin as a no-emulation boot image that the BIOS loads
  // 4 sectors of; with -boot-info-table when table is true.
  std::string MadeByXorriso(const std::string& bootFile, bool table) {
    const fs::path folder = tree.Folder("xorriso");
    std::ofstream(folder / "boot.bin", std::ios::binary) << bootFile;
    std::ofstream(folder / "notes.txt") << "notes";
    std::vector<std::string> argv{"xorriso", "-as", "mkisofs", "-o", Out("xorriso.iso"), "-b", "boot.bin",
                                  "-c", "boot.cat", "-no-emul-boot", "-boot-load-size", "4"};
    if (table) argv.push_back("-boot-info-table");
    argv.push_back(folder.string());
    const test::CommandResult made = test::RunCommand(argv);
    if (made.exitCode == 127) return {};
    EXPECT_EQ(made.exitCode, 0) << made.Describe();
    return Out("xorriso.iso");
  }
  // The block where the opened image's tree has boot.bin.
  uint32_t TreeExtentOfBootFile() const {
    for (const auto& node : project.Nodes())
      if (!IsDirectory(*node) && node->DataSize == kBootFileSize) return node->IsoEntry.Extent();
    ADD_FAILURE() << "boot.bin is not in the tree";
    return 0;
  }
};

// The catalog's default entry names the block the BIOS loads.
uint32_t DefaultEntryLba(const std::string& iso) {
  return GetLe32(reinterpret_cast<const uint8_t*>(iso.data()) + 20 * 2048 + 40);
}

TEST_F(BootInfoTableTest, AnOpenedImagesTableIsPointedAtTheNewPlace) {
  const std::string bootFile = test::BootBytes(kBootFileSize);
  const std::string made = MadeByXorriso(bootFile, true);
  if (made.empty()) GTEST_SKIP() << "xorriso is not installed";
  ASSERT_TRUE(project.OpenImage(made));
  ASSERT_EQ(project.FKind, kKindBootableData);
  const uint32_t sourceLba = static_cast<uint32_t>(project.FSourceBoot.ImageLba);
  EXPECT_EQ(sourceLba, TreeExtentOfBootFile());
  EXPECT_EQ(project.FSourceBoot.MediaType, 0);
  // The file in the tree gives the size, not the 4 sectors the BIOS loads.
  EXPECT_EQ(project.FSourceBoot.ImageSize, static_cast<int32_t>(kBootFileSize));
  ASSERT_TRUE(test::SameBytes(SavedBootFile(made, sourceLba), WithTable(bootFile, sourceLba)));

  // The entry keeps pointing at boot.bin of the tree, whose one copy carries the new table.
  AddLocal("added.txt", 100);
  ASSERT_TRUE(project.SaveImage(Out("saved.iso")));
  const uint32_t savedLba = TreeExtentOfBootFile();
  ASSERT_NE(savedLba, sourceLba);
  const std::string saved = ReadAll(Out("saved.iso"));
  EXPECT_EQ(DefaultEntryLba(saved), savedLba);
  EXPECT_TRUE(test::SameBytes(SavedBootFile(Out("saved.iso"), savedLba), WithTable(bootFile, savedLba)));
  // The BIOS is still told to load the 4 sectors xorriso's catalog says.
  EXPECT_EQ(Le16At(Blocks(saved, 20), 38), 4);
  // No hidden copy: the path table follows the catalog.
  EXPECT_EQ(Le32At(Blocks(saved, 16), 140), 21u);
}

TEST_F(BootInfoTableTest, ABootImageNoLongerInTheTreeGetsAHiddenCopy) {
  const std::string bootFile = test::BootBytes(kBootFileSize);
  const std::string made = MadeByXorriso(bootFile, true);
  if (made.empty()) GTEST_SKIP() << "xorriso is not installed";
  ASSERT_TRUE(project.OpenImage(made));
  ASSERT_EQ(project.FKind, kKindBootableData);
  for (const auto& node : project.Nodes())
    if (!IsDirectory(*node) && node->DataSize == kBootFileSize) {
      ASSERT_TRUE(project.DeleteNode(node.get()));
      break;
    }
  ASSERT_TRUE(project.SaveImage(Out("saved.iso")));
  EXPECT_EQ(DefaultEntryLba(ReadAll(Out("saved.iso"))), 21u);
  EXPECT_TRUE(test::SameBytes(SavedBootFile(Out("saved.iso"), 21), WithTable(bootFile, 21)));

  // Opened again, no file of the tree lies at the boot image's block: the table tells its size.
  ASSERT_TRUE(project.OpenImage(Out("saved.iso")));
  ASSERT_EQ(project.FKind, kKindBootableData);
  EXPECT_EQ(project.FBoot.ImageSize, static_cast<int32_t>(kBootFileSize));
  AddLocal("more.txt", 5000);
  ASSERT_TRUE(project.SaveImage(Out("again.iso")));
  EXPECT_TRUE(test::SameBytes(SavedBootFile(Out("again.iso"), 21), WithTable(bootFile, 21)));
}

TEST_F(BootInfoTableTest, ATableNamingAnotherBlockIsLeftAsItIs) {
  // A table filled for some other place: its checksum holds, but it is not this image's.
  const std::string bootFile = WithTable(test::BootBytes(kBootFileSize), 77);
  const std::string made = MadeByXorriso(bootFile, false);
  if (made.empty()) GTEST_SKIP() << "xorriso is not installed";
  ASSERT_TRUE(project.OpenImage(made));
  ASSERT_EQ(project.FKind, kKindBootableData);
  ASSERT_TRUE(project.SaveImage(Out("saved.iso")));
  EXPECT_TRUE(test::SameBytes(SavedBootFile(Out("saved.iso"), TreeExtentOfBootFile()), bootFile));
}

struct LocalCase {
  const char* label;
  std::string file;
  std::string expected;  // at block 21 after the save
};

void PrintTo(const LocalCase& c, std::ostream* out) { *out << c.label; }

class LocalBootInfoTableTest : public BootInfoTableTest, public testing::WithParamInterface<LocalCase> {};

TEST_P(LocalBootInfoTableTest, RewrittenOnlyWhenReallyThere) {
  ASSERT_TRUE(project.LoadBootImage(WriteFile("boot.bin", GetParam().file)));
  ASSERT_TRUE(project.SaveImage(Out("saved.iso")));
  EXPECT_TRUE(test::SameBytes(SavedBootFile(Out("saved.iso"), 21), GetParam().expected));
}

std::string WithWrongChecksum() {
  std::string file = WithTable(test::BootBytes(kBootFileSize), 500);
  file[20] = static_cast<char>(file[20] + 1);
  return file;
}

// A loader as it ships (ISOLINUX's does so): a table that names no block yet, and markers in
// the reserved bytes after it, which mkisofs clears.
std::string WithMarkers() {
  std::string file = WithTable(test::BootBytes(kBootFileSize), 0);
  for (std::size_t at = 24; at < 64; at += 4) file.replace(at, 4, "\xEF\xBE\xAD\xDE");
  return file;
}

std::string WithTableAndPrimaryAt(uint32_t pvd) {
  std::string file = WithTable(test::BootBytes(kBootFileSize), 500);
  file[8] = static_cast<char>(pvd);
  return file;
}

INSTANTIATE_TEST_SUITE_P(
    Files, LocalBootInfoTableTest,
    testing::Values(
        // A table captured with its boot image from another disc names that disc's block.
        LocalCase{"Captured", WithTable(test::BootBytes(kBootFileSize), 500),
                  WithTable(test::BootBytes(kBootFileSize), 21)},
        LocalCase{"ShippedWithMarkers", WithMarkers(), WithTable(test::BootBytes(kBootFileSize), 21)},
        LocalCase{"WrongChecksum", WithWrongChecksum(), WithWrongChecksum()},
        LocalCase{"PrimaryElsewhere", WithTableAndPrimaryAt(17), WithTableAndPrimaryAt(17)},
        LocalCase{"NoTable", test::BootBytes(kBootFileSize), test::BootBytes(kBootFileSize)}),
    [](const testing::TestParamInfo<LocalCase>& tested) { return std::string(tested.param.label); });

TEST_F(BootInfoTableTest, AnEmulatedDiskIsNeverTouched) {
  // A floppy's BPB could hold the numbers a table would; a floppy has no table.
  std::string floppy = WithTable(test::BootBytes(1474560), 500);
  floppy.replace(54, 5, "FAT12");
  ASSERT_TRUE(project.LoadBootImage(WriteFile("floppy.img", floppy)));
  ASSERT_EQ(project.FBoot.MediaType, 2);
  ASSERT_TRUE(project.SaveImage(Out("saved.iso")));
  EXPECT_TRUE(test::SameBytes(ReadAll(Out("saved.iso")).substr(21 * 2048, 2048), floppy.substr(0, 2048)));
}

}  // namespace
}  // namespace voluminar
