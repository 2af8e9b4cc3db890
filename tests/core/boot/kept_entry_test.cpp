// An opened image's boot entries are saved as its catalog had them (load size, system type);
// only an entry whose image is replaced is described afresh.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "boot_fixture.h"
#include "core/boot/boot_catalog.h"
#include "core/boot/efi_boot_image.h"

namespace voluminar {
namespace {

// A FAT volume of 96 sectors, as UEFI firmware takes it.
std::string EfiImage() {
  std::string bytes = test::BootBytes(96 * 512, "FAT12   ", 54);
  bytes.replace(11, 2, std::string("\x00\x02", 2));
  bytes.replace(19, 2, std::string("\x60\x00", 2));
  bytes[510] = '\x55';
  bytes[511] = '\xAA';
  return bytes;
}

class KeptEntryTest : public test::BootTest {
 protected:
  // An image of ours whose two entries (BIOS, UEFI) are patched to what other tools write:
  // a load size other than the whole image and other system types.
  std::string PatchedImage() {
    EXPECT_TRUE(project.LoadBootImage(WriteFile("bios.bin", test::WithTable(test::BootBytes(20000), 0))));
    EXPECT_TRUE(AddEfiBootImage(project, WriteFile("efi.img", EfiImage())));
    AddLocal("a.txt", 3000);
    EXPECT_TRUE(project.SaveImage(Out("made.iso")));
    std::fstream file(Out("made.iso"), std::ios::in | std::ios::out | std::ios::binary);
    const std::size_t catalog = 20 * 2048;
    for (const auto& [at, bytes] : std::vector<std::pair<std::size_t, std::string>>{
             {catalog + 32 + 4, "\x83"}, {catalog + 32 + 6, std::string("\x04\x00", 2)},
             {catalog + 96 + 4, "\xEF"}, {catalog + 96 + 6, std::string("\x00\x00", 2)}}) {
      file.seekp(static_cast<std::streamoff>(at));
      file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return Out("made.iso");
  }

  std::vector<CatalogEntry> CatalogOf(const std::string& iso) const {
    const std::string catalog = Blocks(ReadAll(iso), 20, kMaxCatalogBlocks);
    return ReadCatalogEntries(reinterpret_cast<const uint8_t*>(catalog.data()), catalog.size());
  }
};

TEST_F(KeptEntryTest, ASaveKeepsLoadSizeAndSystemTypeOfEveryOpenedEntry) {
  ASSERT_TRUE(project.OpenImage(PatchedImage()));
  ASSERT_EQ(project.FKind, kKindBootableData);
  AddLocal("b.txt", 70000);
  ASSERT_TRUE(project.SaveImage(Out("saved.iso")));
  EXPECT_TRUE(interaction.boxes.empty());
  const std::vector<CatalogEntry> entries = CatalogOf(Out("saved.iso"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].sectorCount, 4);
  EXPECT_EQ(entries[0].systemType, 0x83);
  EXPECT_EQ(entries[1].platform, kPlatformUefi);
  EXPECT_EQ(entries[1].sectorCount, 0);
  EXPECT_EQ(entries[1].systemType, 0xEF);
  // The whole BIOS image is still carried, not only the 4 sectors loaded: its boot information
  // table tells its size.
  const std::string saved = ReadAll(Out("saved.iso"));
  EXPECT_TRUE(test::SameBytes(Blocks(saved, entries[0].loadRba, 10).substr(0, 20000),
                              test::WithTable(test::BootBytes(20000), entries[0].loadRba)));
}

TEST_F(KeptEntryTest, AReplacedImageGetsTheLoadSizeAndSystemTypeItCallsFor) {
  ASSERT_TRUE(project.OpenImage(PatchedImage()));
  ASSERT_TRUE(project.LoadBootImage(WriteFile("new.bin", test::BootBytes(5000))));
  ASSERT_TRUE(project.SaveImage(Out("saved.iso")));
  const std::vector<CatalogEntry> entries = CatalogOf(Out("saved.iso"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].sectorCount, 10);
  EXPECT_EQ(entries[0].systemType, 6);
  // The UEFI entry was not replaced.
  EXPECT_EQ(entries[1].sectorCount, 0);
  EXPECT_EQ(entries[1].systemType, 0xEF);
}

}  // namespace
}  // namespace voluminar
