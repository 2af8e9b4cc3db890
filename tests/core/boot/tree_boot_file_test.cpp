// A boot image that is also a file of the tree is stored once: the catalog points at the
// file's data, which carries the patched boot information table; a boot image outside the
// tree keeps blocks of its own after the catalog.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "boot_fixture.h"
#include "core/boot/efi_boot_image.h"
#include "support/run_command.h"

namespace voluminar {
namespace {

using test::WithTable;

namespace fs = std::filesystem;

constexpr uint32_t kCatalogLba = 20;

class TreeBootFileTest : public test::BootTest {
 protected:
  // Writes bytes as src/name and adds that file to the root.
  TDirRec* AddFile(const std::string& name, const std::string& bytes) {
    fs::create_directories(tree.Path() / "src");
    const std::string path = WriteFile("src/" + name, bytes);
    FileInfo info;
    EXPECT_TRUE(TCindervale::GetFileInfo(path, info));
    project.AddFromDisk(project.Root(), path, info.time, info.size, false);
    TDirRec* last = project.Root()->FirstChild;
    while (last->NextSibling) last = last->NextSibling;
    return last;
  }
  std::string Saved(const std::string& name) {
    EXPECT_TRUE(project.SaveImage(Out(name)));
    return ReadAll(Out(name));
  }
  // The load block of the catalog's default entry, and of the entry after the first section
  // header.
  static uint32_t DefaultEntryLba(const std::string& iso) { return Le32At(Blocks(iso, kCatalogLba), 40); }
  static uint32_t SectionEntryLba(const std::string& iso) { return Le32At(Blocks(iso, kCatalogLba), 104); }
  // The type L path table comes right after the boot blocks.
  static uint32_t PathTableLba(const std::string& iso) { return Le32At(Blocks(iso, 16), 140); }
  static std::string FileBytes(const std::string& iso, const TDirRec& node) {
    return iso.substr(std::size_t{node.IsoEntry.Extent()} * 2048, node.DataSize);
  }
};

struct LocalTreeCase {
  const char* label;
  std::string file;
  std::string (*expected)(const std::string& file, uint32_t lba);  // the file's bytes in the image
};

void PrintTo(const LocalTreeCase& c, std::ostream* out) { *out << c.label; }

class LocalTreeBootFile : public TreeBootFileTest, public testing::WithParamInterface<LocalTreeCase> {};

TEST_P(LocalTreeBootFile, TheCatalogPointsAtTheFilesOneCopy) {
  const LocalTreeCase& c = GetParam();
  AddLocal("readme.txt", 3000);
  const TDirRec* file = AddFile("boot.img", c.file);
  // Named another way than the tree has it: the same file all the same.
  ASSERT_TRUE(project.LoadBootImage((tree.Path() / "src" / ".." / "src" / "boot.img").string()));
  const std::string iso = Saved("one.iso");
  EXPECT_EQ(DefaultEntryLba(iso), file->IsoEntry.Extent());
  EXPECT_EQ(project.FBoot.ImageLba, static_cast<int32_t>(file->IsoEntry.Extent()));
  EXPECT_EQ(PathTableLba(iso), kCatalogLba + 1) << "a hidden copy follows the catalog";
  EXPECT_TRUE(test::SameBytes(FileBytes(iso, *file), c.expected(c.file, file->IsoEntry.Extent())));
  const std::size_t padding = (2048 - c.file.size() % 2048) % 2048;
  EXPECT_EQ(iso.substr(std::size_t{file->IsoEntry.Extent()} * 2048 + c.file.size(), padding),
            std::string(padding, '\0'));
}

std::string AsItIs(const std::string& file, uint32_t) { return file; }

std::string TablePointedAt(const std::string& file, uint32_t lba) { return WithTable(file, lba); }

std::string Floppy() {
  std::string floppy = WithTable(test::BootBytes(1474560), 500);
  floppy.replace(54, 8, "FAT12   ");
  return floppy;
}

INSTANTIATE_TEST_SUITE_P(
    Files, LocalTreeBootFile,
    testing::Values(LocalTreeCase{"LoaderWithTable", WithTable(test::BootBytes(10000), 0), TablePointedAt},
                    LocalTreeCase{"LoaderWithoutTable", test::BootBytes(10000), AsItIs},
                    // Less than a block: the rest of its block stays the file data's padding.
                    LocalTreeCase{"ShortLoader", WithTable(test::BootBytes(1000), 0), TablePointedAt},
                    // A floppy's BPB is never taken for a table.
                    LocalTreeCase{"Floppy", Floppy(), AsItIs}),
    [](const testing::TestParamInfo<LocalTreeCase>& tested) { return std::string(tested.param.label); });

TEST_F(TreeBootFileTest, ABootImageOutsideTheTreeStaysHidden) {
  AddLocal("readme.txt", 3000);
  // The same bytes as a file of the tree, but another file.
  const std::string bytes = WithTable(test::BootBytes(10000), 0);
  const TDirRec* file = AddFile("boot.img", bytes);
  ASSERT_TRUE(project.LoadBootImage(WriteFile("outside.img", bytes)));
  const std::string iso = Saved("hidden.iso");
  EXPECT_EQ(DefaultEntryLba(iso), kCatalogLba + 1);
  EXPECT_TRUE(test::SameBytes(iso.substr(21 * 2048, 10000), WithTable(bytes, 21)));
  EXPECT_EQ(PathTableLba(iso), kCatalogLba + 1 + 5);
  EXPECT_TRUE(test::SameBytes(FileBytes(iso, *file), bytes));
}

TEST_F(TreeBootFileTest, AnOpenedImagesBiosAndUefiFilesStayTheEntriesImages) {
  const fs::path folder = tree.Folder("xorriso/boot");
  const std::string loader = test::BootBytes(10000);
  const std::string efi = test::FatImage(test::kFatSectors * 512);
  std::ofstream(folder / "loader.bin", std::ios::binary) << loader;
  std::ofstream(folder / "efi.img", std::ios::binary) << efi;
  const test::CommandResult made = test::RunCommand(
      {"xorriso", "-as", "mkisofs", "-R", "-J", "-o", Out("xorriso.iso"), "-b", "boot/loader.bin", "-no-emul-boot",
       "-boot-load-size", "4", "-boot-info-table", "-eltorito-alt-boot", "-e", "boot/efi.img", "-no-emul-boot",
       (tree.Path() / "xorriso").string()});
  if (made.exitCode == 127) GTEST_SKIP() << "xorriso is not installed";
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  ASSERT_TRUE(project.OpenImage(Out("xorriso.iso")));
  ASSERT_EQ(project.FKind, kKindBootableData);
  ASSERT_EQ(project.FMoreBoot.size(), 1u);
  AddLocal("added.txt", 100);
  const std::string iso = Saved("saved.iso");

  const TDirRec* loaderFile = nullptr;
  const TDirRec* efiFile = nullptr;
  for (const auto& node : project.Nodes()) {
    if (node->DataSize == loader.size()) loaderFile = node.get();
    if (node->DataSize == efi.size()) efiFile = node.get();
  }
  ASSERT_TRUE(loaderFile && efiFile);
  EXPECT_EQ(DefaultEntryLba(iso), loaderFile->IsoEntry.Extent());
  EXPECT_EQ(SectionEntryLba(iso), efiFile->IsoEntry.Extent());
  EXPECT_EQ(project.FMoreBoot[0].ImageLba, static_cast<int32_t>(efiFile->IsoEntry.Extent()));
  EXPECT_EQ(PathTableLba(iso), kCatalogLba + 1);
  EXPECT_TRUE(test::SameBytes(FileBytes(iso, *loaderFile), WithTable(loader, loaderFile->IsoEntry.Extent())));
  EXPECT_TRUE(test::SameBytes(FileBytes(iso, *efiFile), efi));
}

TEST_F(TreeBootFileTest, AUefiImageOfTheTreeIsStoredOnce) {
  AddLocal("readme.txt", 3000);
  const std::string efi = test::FatImage(test::kFatSectors * 512);
  const TDirRec* file = AddFile("efi.img", efi);
  ASSERT_TRUE(project.LoadBootImage(WriteFile("outside.bin", test::BootBytes(4096))));
  ASSERT_TRUE(AddEfiBootImage(project, (tree.Path() / "src" / "efi.img").string()));
  const std::string iso = Saved("efi.iso");
  EXPECT_EQ(DefaultEntryLba(iso), kCatalogLba + 1);
  EXPECT_EQ(SectionEntryLba(iso), file->IsoEntry.Extent());
  EXPECT_EQ(PathTableLba(iso), kCatalogLba + 1 + 2);
  EXPECT_TRUE(test::SameBytes(FileBytes(iso, *file), efi));
}

}  // namespace
}  // namespace voluminar
