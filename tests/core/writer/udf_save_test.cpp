// The UDF bridge inside the layout and the save: where its structures lie, and that the tree
// they describe is the ISO 9660 tree with the same file data.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/model/both_endian.h"
#include "core/model/udf_file.h"
#include "core/writer/layout.h"
#include "core/writer/udf_layout.h"
#include "core/writer/udf_tag.h"
#include "core/writer/udf_writer.h"
#include "support/project_fixture.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;

// The tag is whole and says what it should.
testing::AssertionResult GoodTag(const uint8_t* d, uint16_t id, uint32_t location) {
  // The CRC length comes from the tag itself, so one check serves descriptors of different sizes.
  // That many bytes behind the 16 of the tag must be readable.
  const uint16_t crcLength = GetLe16(d + 10);
  // The ID is compared first, so a blank block is reported as tag 0 rather than as a CRC error.
  if (GetLe16(d) != id) return testing::AssertionFailure() << "tag " << GetLe16(d) << ", not " << id;
  if (d[4] != TagChecksum(d)) return testing::AssertionFailure() << "checksum of tag " << id;
  if (GetLe16(d + 8) != UdfCrc16(d + 16, crcLength)) return testing::AssertionFailure() << "CRC of tag " << id;
  if (GetLe32(d + 12) != location)
    return testing::AssertionFailure() << "tag " << id << " located at " << GetLe32(d + 12) << ", not " << location;
  return testing::AssertionSuccess();
}

// Fixture for projects with UDF switched on next to the file systems they already have. Tests
// either call LayOut and inspect the assigned blocks, or call Save and inspect the bytes of the
// finished image.
class UdfSave : public test::LocalFilesTest {
 protected:
  void SetUp() override {
    test::LocalFilesTest::SetUp();
    project.FFileSystems |= kFsUdf;
  }

  // Runs the layout without writing an image. AssignUdfBlocks comes after LayOutImage, and the
  // tests read the blocks of the single files and folders only after both.
  ImageLayout LayOut() {
    project.ShowPreparing();
    const ImageLayout layout = LayOutImage(project);
    AssignUdfBlocks(project);
    return layout;
  }

  // Saves through the project and reads the whole file back into image. Blocks and Block count in
  // units of 2048 bytes, hence the check for a whole number of them.
  void Save() {
    ASSERT_TRUE(project.SaveImage((tree.Path() / "udf.iso").string())) << testing::PrintToString(interaction.Texts());
    std::ifstream in(tree.Path() / "udf.iso", std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(image.size() % 2048, 0u);
  }
  uint32_t Blocks() const { return static_cast<uint32_t>(image.size() / 2048); }
  // The 64-bit block number keeps the multiplication from wrapping, which 32 bits would do from
  // block 2097152 on. The block must lie inside the image, and the pointer holds only until image
  // changes.
  const uint8_t* Block(uint64_t lba) const { return reinterpret_cast<const uint8_t*>(image.data()) + lba * 2048; }

  // Empty until Save has run.
  std::string image;
};

TEST_F(UdfSave, EmptyRootBlockMap) {
  const ImageLayout layout = LayOut();
  // The system area and three descriptors fill blocks 0 to 18. The area starts at 19 and its 238
  // blocks end with 256, so the path tables follow at 257.
  EXPECT_EQ(layout.udfAreaBlocks, 238u);
  EXPECT_EQ(layout.IsoPathTableLba(), 257u);
  EXPECT_EQ(layout.JolietPathTableLba(), 258u);
  EXPECT_EQ(layout.FirstDirectoryLba(), 259u);
  EXPECT_EQ(project.FUdfFileEntriesLba, 261);
  EXPECT_EQ(layout.udfEntryBlocks, 4u);  // file set, terminator, root entry, root identifiers
  EXPECT_EQ(project.FUdfFileEntriesBlocks, 4);
  EXPECT_EQ(project.FFirstFileLba, 265);
  const TUDFFile& root = *project.Root()->UdfFile;
  // Block numbers in the UDF tree count from the start of the partition: entry block 2 is block
  // 263 of the image.
  EXPECT_EQ(root.EntryBlock, 2u);
  EXPECT_EQ(root.DataBlock, 3u);
  // A directory without children still holds the identifier of its parent: 38 bytes, padded to a
  // multiple of four.
  EXPECT_EQ(root.DataSize, 40u);
  EXPECT_EQ(DirLinkCount(*project.Root()), 1);
}

// The boot record pushes the terminator to block 19; the area then starts at 20 and still
// ends with the anchor in block 256, right before the boot catalog.
TEST_F(UdfSave, BootableLayoutKeepsTheAnchorAt256) {
  // The kind and the image size must be set before LayOut, which makes room for the boot record,
  // the catalog and the boot image.
  project.FKind = kKindBootableData;
  project.FBoot.ImageSize = 2048;
  const ImageLayout layout = LayOut();
  EXPECT_EQ(layout.descriptors, 4u);
  // One descriptor more means one block less for the area: 16 + 4 + 237 is again 257.
  EXPECT_EQ(layout.udfAreaBlocks, 237u);
  EXPECT_EQ(kSystemAreaBlocks + layout.descriptors + layout.udfAreaBlocks, 257u);
  EXPECT_EQ(project.FBoot.CatalogLba, 257);
  EXPECT_EQ(layout.IsoPathTableLba(), 259u);

  // The second argument is the image block where the area starts, so image block n lies at (n -
  // 20) * 2048 in the result.
  const std::vector<uint8_t> area = BuildUdfVolumeArea(project, 20);
  ASSERT_EQ(area.size(), 238u * 2048);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&area[1]), 5), "BEA01");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&area[2 * 2048 + 1]), 5), "TEA01");
  EXPECT_TRUE(GoodTag(&area[(32 - 20) * 2048], kTagPrimaryVd, 32));
  EXPECT_TRUE(GoodTag(&area[(256 - 20) * 2048], kTagAnchor, 256));
}

TEST_F(UdfSave, SubdirectoryAndFileAreLinked) {
  TDirRec* a = Folder("A");
  TDirRec* b = AddLocal("B", 3000);
  TDirRec* empty = AddLocal("empty", 0, a);
  LayOut();
  const uint32_t start = static_cast<uint32_t>(project.FUdfFileEntriesLba);
  const TDirRec& root = *project.Root();
  // One link comes from the root itself and one from the folder A; the file B adds none.
  EXPECT_EQ(DirLinkCount(root), 2);
  EXPECT_EQ(a->UdfFile->EntryBlock, 4u);  // after the root's entry (2) and identifiers (3)
  EXPECT_EQ(b->UdfFile->EntryBlock, 6u);  // after A's identifiers
  // The extent in the ISO 9660 record counts from the start of the image. Subtracting the
  // partition start must lead to the same data, since both trees share it.
  EXPECT_EQ(b->UdfFile->DataBlock, b->IsoEntry.Extent() - start);
  EXPECT_EQ(b->UdfFile->DataSize, 3000u);
  EXPECT_EQ(empty->UdfFile->DataBlock, 0u);  // no extent, and none outside the partition

  std::vector<uint8_t> data(2048, 0);
  WriteUdfFids(root, start, data.data());
  EXPECT_TRUE(GoodTag(&data[0], kTagFileIdentifier, 3));
  EXPECT_EQ(data[18], 0x0A);
  EXPECT_EQ(GetLe32(&data[24]), 2u);  // the root is its own parent
  const uint8_t* first = &data[40];
  EXPECT_TRUE(GoodTag(first, kTagFileIdentifier, 3));
  EXPECT_EQ(first[18], 0x02);
  EXPECT_EQ(GetLe32(first + 24), 4u);
  EXPECT_EQ(GetLe32(first + 30), start + 3);
  // The literal is split because A is a hex digit and would otherwise be taken into the escape.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first + 38), 2), "\x08" "A");
  // An identifier with a one-letter name takes 38 + 2 bytes, already a multiple of four, so the
  // next one follows 40 bytes on.
  const uint8_t* second = first + 40;
  EXPECT_EQ(second[18], 0);
  EXPECT_EQ(GetLe32(second + 24), 6u);
  EXPECT_EQ(root.UdfFile->DataSize, 40u + 40u + 40u);

  // Cleared so that nothing from the list of the root remains behind the shorter list of A.
  std::fill(data.begin(), data.end(), 0);
  WriteUdfFids(*a, start, data.data());
  // The first identifier of a subfolder points to the entry of the folder above, here the root.
  EXPECT_EQ(GetLe32(&data[24]), root.UdfFile->EntryBlock);
  EXPECT_TRUE(GoodTag(&data[0], kTagFileIdentifier, a->UdfFile->DataBlock));
}

// 60 identifiers of 80 bytes after the parent's 40: some run on into the next block, and each
// is located in the block where it starts.
TEST_F(UdfSave, IdentifiersRunAcrossBlocks) {
  for (int i = 0; i < 60; ++i) File(std::to_string(1000 + i) + std::string(36, 'x'), 0);
  LayOut();
  const TUDFFile& root = *project.Root()->UdfFile;
  ASSERT_EQ(root.DataSize, 4840u);
  const uint32_t start = static_cast<uint32_t>(project.FUdfFileEntriesLba);
  std::vector<uint8_t> data(3 * 2048, 0);
  WriteUdfFids(*project.Root(), start, data.data());
  // Identifiers start right after the one for the parent. The child at index 25 starts at 40 + 25
  // * 80 = 2040, so only 8 of its bytes lie in the first block, yet its tag names that block.
  std::size_t at = 40;
  // Relies on the identifiers being written in the order of the sibling list.
  for (const TDirRec* child = project.Root()->FirstChild; child; child = child->NextSibling, at += 80) {
    const auto location = static_cast<uint32_t>(root.DataBlock + at / 2048);
    ASSERT_TRUE(GoodTag(&data[at], kTagFileIdentifier, location)) << "at " << at;
    EXPECT_EQ(GetLe32(&data[at + 30]), start + location);
    // Forty characters and the compression ID; 38 + 41 is 79, padded to 80.
    EXPECT_EQ(data[at + 19], 41);
  }
  EXPECT_EQ(at, 4840u);
}

TEST_F(UdfSave, EmptyRootImage) {
  Save();
  ASSERT_EQ(Blocks(), 266u);  // 265 laid out and the closing anchor
  // The volume size in the ISO 9660 descriptor includes the closing anchor.
  EXPECT_EQ(GetLe32(Block(16) + 80), 266u);
  const char* const recognition[] = {"BEA01", "NSR02", "TEA01"};
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Block(19 + i) + 1), 5), recognition[i]);
  // The six volume descriptors appear twice, at 32 and again 16 blocks later at 48, and each copy
  // carries the location of its own block.
  const std::map<uint32_t, uint16_t> tags = {
      {32, kTagPrimaryVd}, {33, kTagImplUseVd}, {34, kTagPartition}, {35, kTagLogicalVolume},
      {36, kTagUnallocatedSpace}, {37, kTagTerminating}, {48, kTagPrimaryVd}, {49, kTagImplUseVd},
      {50, kTagPartition}, {51, kTagLogicalVolume}, {52, kTagUnallocatedSpace}, {53, kTagTerminating},
      {64, kTagIntegrity}, {65, kTagTerminating}, {256, kTagAnchor}, {265, kTagAnchor}};
  // Starts behind the three recognition blocks. Blocks missing from the map must be blank, so a
  // structure written to the wrong place fails here as well.
  for (uint32_t lba = 22; lba < 257; ++lba) {
    const auto found = tags.find(lba);
    if (found != tags.end()) {
      EXPECT_TRUE(GoodTag(Block(lba), found->second, lba));
    } else {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(Block(lba)), 2048), std::string(2048, '\0')) << lba;
    }
  }
  EXPECT_TRUE(GoodTag(Block(265), kTagAnchor, 265));
  EXPECT_EQ(GetLe32(Block(34) + 188), 261u);
  EXPECT_EQ(GetLe32(Block(34) + 192), 4u);
  // From here on tags give their location relative to the partition, so block 261 says 0, while
  // the volume descriptors and anchors above use image blocks.
  EXPECT_TRUE(GoodTag(Block(261), kTagFileSet, 0));
  EXPECT_TRUE(GoodTag(Block(262), kTagTerminating, 1));
  EXPECT_TRUE(GoodTag(Block(263), kTagFileEntry, 2));
  EXPECT_EQ(GetLe16(Block(263) + 48), 1);   // link count
  EXPECT_EQ(GetLe32(Block(263) + 56), 40u);  // information length
  EXPECT_TRUE(GoodTag(Block(264), kTagFileIdentifier, 3));
}

// Reads the saved image through its UDF structures only, as a UDF reader would, and finds
// the files' own bytes.
TEST_F(UdfSave, UdfTreeLeadsToTheFileData) {
  TDirRec* folder = Folder("Sub Folder");
  // The files cover the edge cases of the data: no bytes at all, one byte more than a block, and
  // many blocks; one of them lies in a folder.
  AddLocal("zero", 0);
  AddLocal("odd", 2049, folder);
  AddLocal("big", 300000);
  Save();
  const uint32_t partition = GetLe32(Block(34) + 188);
  const uint32_t length = GetLe32(Block(34) + 192);
  ASSERT_TRUE(GoodTag(Block(256), kTagAnchor, 256));
  ASSERT_TRUE(GoodTag(Block(Blocks() - 1), kTagAnchor, Blocks() - 1));
  EXPECT_EQ(partition + length, Blocks() - 1);  // the closing anchor follows the partition

  ASSERT_TRUE(GoodTag(Block(partition), kTagFileSet, 0));
  // The file set descriptor leads to the root entry; everything below is found by following block
  // numbers from there.
  const uint32_t rootEntry = GetLe32(Block(partition) + 404);
  std::map<std::string, std::string> files;  // path -> bytes
  // A list of entries still to visit, taken from the back, instead of recursion.
  std::vector<std::pair<std::string, uint32_t>> pending = {{"", rootEntry}};
  while (!pending.empty()) {
    // The bindings name a copy, which pop_back in the next line leaves intact.
    const auto [path, entryBlock] = pending.back();
    pending.pop_back();
    const uint8_t* entry = Block(partition + entryBlock);
    ASSERT_TRUE(GoodTag(entry, kTagFileEntry, entryBlock)) << path;
    const uint32_t size = GetLe32(entry + 56);
    const uint32_t dataBlock = GetLe32(entry + 180);
    // Each of these files is far below 2^30 bytes and so needs a single allocation descriptor,
    // whose length must equal the file size.
    ASSERT_EQ(GetLe32(entry + 176), size);
    // The size is rounded up to whole blocks, 2049 bytes to two, and the extent must end within
    // the partition. The sum is formed in 64 bits so that a bad block number cannot wrap around
    // and pass.
    ASSERT_LE(uint64_t{partition} + dataBlock + (size + 2047) / 2048, uint64_t{partition} + length) << path;
    const std::string data(reinterpret_cast<const char*>(Block(partition + dataBlock)), size);
    // Type 5 is a file, whose bytes are kept for the comparison below; any other entry must be a
    // directory, type 4.
    if (entry[27] == 5) {
      files[path] = data;
      continue;
    }
    ASSERT_EQ(entry[27], 4) << path;
    for (std::size_t at = 0; at < size;) {
      const auto* fid = reinterpret_cast<const uint8_t*>(data.data() + at);
      EXPECT_TRUE(GoodTag(fid, kTagFileIdentifier, static_cast<uint32_t>(dataBlock + at / 2048)));
      const uint8_t nameLength = fid[19];
      // Bit 0x08 marks the identifier of the parent. Following it would lead back up and the loop
      // would never end. The name starts at 39, behind the compression ID that nameLength
      // includes.
      if (!(fid[18] & 0x08))
        pending.push_back({path + "/" + std::string(reinterpret_cast<const char*>(fid + 39), nameLength - 1),
                           GetLe32(fid + 24)});
      // Rounds up to a multiple of four: "Sub Folder" has a name length of 11, so its identifier
      // takes 49 bytes and the next one starts 52 bytes on.
      at += (38 + nameLength + 3) / 4 * 4;
    }
  }
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files["/zero"], "");
  for (const auto& [path, source] : std::map<std::string, std::string>{{"/Sub Folder/odd", "src/odd"},
                                                                      {"/big", "src/big"}}) {
    std::ifstream in(tree.Path() / source, std::ios::binary);
    EXPECT_EQ(files[path], std::string(std::istreambuf_iterator<char>(in), {})) << path;
  }
}

// File entries go out a thousand blocks at a time; the one after a full batch lands right.
TEST_F(UdfSave, FileEntriesBeyondOneBatch) {
  for (int i = 0; i < 1001; ++i) File("f" + std::to_string(10000 + i), 0);
  Save();
  const uint32_t partition = GetLe32(Block(34) + 188);
  // The list takes 40 + 1001 * 48 = 48088 bytes, or 24 blocks.
  const uint32_t rootBlocks = (40 + 1001 * 48 + 2047) / 2048;  // 8 + "f1xxxx" = 7 bytes: FIDs of 48
  // The file set, its terminator, the root entry and the 24 blocks of identifiers come first, so
  // the first file entry is in block 27 of the partition.
  const uint32_t firstFile = 2 + 1 + rootBlocks;
  for (const uint32_t n : {0u, 999u, 1000u})
    EXPECT_TRUE(GoodTag(Block(partition + firstFile + n), kTagFileEntry, firstFile + n)) << n;
  // Empty files take up no data blocks, so only the closing anchor follows the 1001 entries.
  EXPECT_EQ(Blocks(), partition + firstFile + 1001 + 1);
}

}  // namespace
}  // namespace voluminar
