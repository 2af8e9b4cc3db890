#include "core/writer/layout.h"

#include <gtest/gtest.h>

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
  parent = project.Node(1998);
  Folder("last", parent);
  project.ShowPreparing();
  LayOutImage(project);
  const std::vector<uint8_t> table = WritePathTable(project, Tree::Iso);
  std::size_t at = 0, records = 0;
  uint16_t lastParent = 0;
  while (at < table.size() && table[at] != 0) {
    lastParent = GetLe16(&table[at + 6]);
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
  EXPECT_NE(file->IsoEntry.Extent(), 777u);
  RestoreExtents(project);
  EXPECT_EQ(file->IsoEntry.Extent(), 777u);
  EXPECT_EQ(file->JolietEntry.Extent(), 777u);
}

}  // namespace
}  // namespace voluminar
