/*
 * Checks where the layout puts directories, path tables and file data, and that the written bytes
 * agree with it. Most tests build a tree in the fixture's project, call ShowPreparing to bring the
 * node list up to date, then LayOutImage, and read the extents from the nodes or parse the written
 * directory and path table. Sizes of several gigabytes cost nothing here, since no file data is
 * written.
 */
#include "core/writer/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/writer/iso_structures.h"
#include "support/project_fixture.h"

namespace voluminar {
namespace {

using test::ProjectTest;

TEST_F(ProjectTest, DirectoryExtentSizeFollowsRecordFitting) {
  struct Case {
    int children;
    std::size_t nameLength;
    uint32_t isoBytes;
  } cases[] = {
      {0, 0, 2048},
      {100, 12, 6144},  // 46-byte records: 43 + 44 + 13
      {43, 12, 2048},
      {44, 12, 4096},
  };
  // A 12-byte name needs 33 + 12 = 45 bytes, padded to 46. The first block has 2048 - 68 = 1980
  // bytes left after "." and "..", room for 43 such records, so the 44th child opens a second
  // block.
  for (const auto& c : cases) {
    ASSERT_TRUE(project.NewProject(kKindData));
    for (int i = 0; i < c.children; ++i) {
      std::string name = std::to_string(100000 + i) + ".TXT";
      name.resize(c.nameLength, 'X');
      File(name);
    }
    EXPECT_EQ(DirExtentSize(*project.Root(), Tree::Iso), c.isoBytes) << c.children << " children";
  }
}

// The fields of one directory record that the tests compare, read from its little-endian halves.
struct WrittenRecord {
  std::string name;
  uint32_t extent;
  uint32_t length;
  uint8_t flags;
};

// The records of a directory extent after "." and "..", each checked to stay in its block.
std::vector<WrittenRecord> RecordsOf(const std::vector<uint8_t>& extent) {
  std::vector<WrittenRecord> records;
  // "." and ".." take 34 bytes each.
  std::size_t at = 68;
  while (at < extent.size()) {
    const uint8_t length = extent[at];
    // A zero length byte means the rest of the block is padding, so reading goes on at the next
    // block boundary: from 2026 to 2048, for example.
    if (length == 0) {
      at = (at / kBlockSize + 1) * kBlockSize;
      continue;
    }
    EXPECT_EQ(at / kBlockSize, (at + length - 1) / kBlockSize) << "a record crosses a block at " << at;
    records.push_back({std::string(reinterpret_cast<const char*>(&extent[at + 33]), extent[at + 32]),
                       GetLe32(&extent[at + 2]), GetLe32(&extent[at + 10]), extent[at + 25]});
    at += length;
  }
  return records;
}

// A file above 4 GiB - 1 gets one record per extent in both trees: extents of 0xFFFFF800 bytes
// back to back and the rest last, all but the last flagged; the directory sizes count them.
TEST_F(ProjectTest, LargeFilesGetOneRecordPerExtent) {
  constexpr uint64_t kHuge = 2ull * kMaxExtentBytes + 5;
  // The largest size whose byte count still fits the 32-bit length field, so it stays in one
  // record.
  File("a", 0xFFFFFFFFull);
  File("b", kHuge);
  File("c", 1);
  // Enough three-record files that the root takes several blocks.
  for (int i = 0; i < 40; ++i) File("many" + std::to_string(100 + i), kHuge);
  project.ShowPreparing();
  LayOutImage(project);
  const uint32_t first = static_cast<uint32_t>(project.FFirstFileLba);
  const uint32_t step = kMaxExtentBytes / kBlockSize;
  for (const Tree tree : {Tree::Iso, Tree::Joliet}) {
    SCOPED_TRACE(tree == Tree::Iso ? "ISO 9660" : "Joliet");
    const std::vector<uint8_t> extent = WriteDirectory(*project.Root(), tree);
    EXPECT_EQ(extent.size(), DirExtentSize(*project.Root(), tree));
    EXPECT_GT(extent.size(), 2 * kBlockSize);
    const std::vector<WrittenRecord> records = RecordsOf(extent);
    // One record for a, three for b, one for c and three for each of the 40 others: 125.
    ASSERT_EQ(records.size(), 1 + 3 + 1 + 40 * 3u);
    const uint32_t b = first + 0x200000;  // after a's 0x200000 blocks
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {first, 0xFFFFFFFF}, {b, kMaxExtentBytes}, {b + step, kMaxExtentBytes}, {b + 2 * step, 5}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(records[i].extent, expected[i].first) << i;
      EXPECT_EQ(records[i].length, expected[i].second) << i;
      // 0x80 marks a record whose file goes on in the next one, so b's first two carry it and its
      // last does not.
      EXPECT_EQ(records[i].flags, i == 1 || i == 2 ? 0x80 : 0) << i;
      EXPECT_EQ(records[i].name, records[i == 0 ? 0 : 1].name) << i;
    }
    EXPECT_EQ(records[4].extent, b + 2 * step + 1);  // c follows b's last block
    EXPECT_EQ(records[4].flags, 0);
  }
}

// A record is 33 bytes plus the name, rounded up to even: 33 + 20 = 53 becomes 54, while 33 + 3 =
// 36 stays.
TEST(RecordLength, PadsToAnEvenLength) {
  EXPECT_EQ(RecordLength(3), 36u);   // ABC
  EXPECT_EQ(RecordLength(2), 36u);   // AB
  EXPECT_EQ(RecordLength(20), 54u);  // Readme.txt in UCS-2
  EXPECT_EQ(RecordLength(1), 34u);
}

TEST_F(ProjectTest, ExtentsOfFilesAndDirectories) {
  TDirRec* folder = Folder("d");
  File("empty", 0);
  File("one", 2049, folder);
  File("two", 1);
  project.ShowPreparing();
  // Blocks 16 to 18 hold the descriptors, so the path tables start at 19. Two directories in each
  // tree then fill 21 to 24, and file data starts at 25.
  const ImageLayout layout = LayOutImage(project);
  EXPECT_EQ(layout.IsoPathTableLba(), 19u);
  EXPECT_EQ(layout.JolietPathTableLba(), 20u);
  EXPECT_EQ(layout.FirstDirectoryLba(), 21u);
  EXPECT_EQ(project.FDirCount, 2);
  EXPECT_EQ(project.FFileCount, 3);
  EXPECT_EQ(project.Root()->IsoEntry.Extent(), 21u);
  EXPECT_EQ(folder->IsoEntry.Extent(), 22u);
  EXPECT_EQ(project.Root()->JolietEntry.Extent(), 23u);
  EXPECT_EQ(folder->JolietEntry.Extent(), 24u);
  EXPECT_EQ(project.FFirstFileLba, 25);
  // Files in write order: root's "empty" and "two", then d's "one".
  for (const auto& node : project.Nodes()) {
    if (IsDirectory(*node)) continue;
    const std::string name = JolietText(node.get());
    // An empty file has no data block and gets extent 0. "two" takes block 25, and the 2049 bytes
    // of "one" take 26 and 27, which makes three file blocks.
    const uint32_t expected = name == "empty" ? 0 : name == "two" ? 25 : 26;
    EXPECT_EQ(node->IsoEntry.Extent(), expected) << name;
    EXPECT_EQ(node->JolietEntry.Extent(), expected) << name;
  }
  EXPECT_EQ(project.FFileBlocks, 3);
}

TEST_F(ProjectTest, PathTableNumbersParentsByPosition) {
  // 2,000 directories: the last one's parent stands at position 1,999.
  TDirRec* parent = project.Root();
  for (int i = 0; i < 1998; ++i) Folder("d" + std::to_string(100000 + i));
  project.ShowPreparing();
  // Node counts from 0 with the root first, so index 1998 is position 1999 in the table, where
  // positions count from 1. The node list must be current before the lookup, and again once "last"
  // is added.
  parent = project.Node(1998);
  Folder("last", parent);
  project.ShowPreparing();
  LayOutImage(project);
  const std::vector<uint8_t> table = WritePathTable(project, Tree::Iso);
  std::size_t at = 0, records = 0;
  uint16_t lastParent = 0;
  while (at < table.size() && table[at] != 0) {
    lastParent = GetLe16(&table[at + 6]);
    // A path table record is 8 bytes plus the name, with a pad byte after an odd name: the root's
    // 1-byte name gives 10.
    at += 8 + table[at] + table[at] % 2;
    ++records;
  }
  EXPECT_EQ(records, 2000u);
  EXPECT_EQ(lastParent, 1999);
  EXPECT_EQ(at, PathTableSize(project, Tree::Iso));
  EXPECT_EQ(GetLe16(&table[6]), 1);  // the root is its own parent
}

TEST_F(ProjectTest, RestoreExtentsPutsBackSourceBlocks) {
  TDirRec* file = File("f", 10);
  file->SourceExtent = 777;
  project.FImageFile = "/opened.iso";
  file->IsoEntry.SetExtent(777);
  project.ShowPreparing();
  LayOutImage(project);
  // The layout has to move the file first, or the check after RestoreExtents would prove nothing.
  EXPECT_NE(file->IsoEntry.Extent(), 777u);
  RestoreExtents(project);
  EXPECT_EQ(file->IsoEntry.Extent(), 777u);
  // Only the ISO entry was set to 777 above, so this value comes from SourceExtent.
  EXPECT_EQ(file->JolietEntry.Extent(), 777u);
}

}  // namespace
}  // namespace voluminar
