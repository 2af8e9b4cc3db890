// With Rock Ridge, directory records grow and continuation areas follow each ISO directory:
// sizes, placement and the CE entries must agree with what is written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/reader/rock_ridge_reader.h"
#include "core/writer/iso_structures.h"
#include "core/writer/layout.h"
#include "core/writer/rock_ridge_writer.h"
#include "support/project_fixture.h"

namespace voluminar {
namespace {

using test::ProjectTest;

// Where a CE entry says the rest of a record's system use lies: a block, an offset within it and a
// length.
struct Continuation {
  uint32_t block = 0, offset = 0, length = 0;
};

// Walks an extent's records as a reader does; checks each record's bounds on the way and
// returns the CE entries found.
std::vector<Continuation> CheckRecords(const std::vector<uint8_t>& extent, std::size_t& records) {
  std::vector<Continuation> found;
  // Each block is walked by itself because a record may not cross into the next; a zero length
  // byte ends the block early. The count is added to the caller's variable, which must start at 0.
  for (std::size_t block = 0; block < extent.size(); block += kBlockSize) {
    for (std::size_t at = block; at < block + kBlockSize && extent[at] != 0;) {
      const std::size_t length = extent[at];
      EXPECT_EQ(length % 2, 0u) << at;
      EXPECT_LE(at + length, block + kBlockSize) << "a record crosses a block boundary at " << at;
      const std::size_t nameLength = extent[at + 32];
      // The entries start after the name, with a pad byte when the name length is even: 33 + 12 =
      // 45, so they begin at 46 within the record.
      std::size_t entry = at + 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
      // An entry needs its 4-byte head to be read at all, and a zero length would keep the walk on
      // the same spot forever.
      while (entry + 4 <= at + length && extent[entry + 2] != 0) {
        EXPECT_LE(entry + extent[entry + 2], at + length) << "an entry passes its record at " << at;
        // Only CE entries inside the directory records are collected. One that stands in a
        // continuation area and leads to another is not followed.
        if (extent[entry] == 'C' && extent[entry + 1] == 'E')
          found.push_back({GetLe32(&extent[entry + 4]), GetLe32(&extent[entry + 12]), GetLe32(&extent[entry + 20])});
        entry += extent[entry + 2];
      }
      ++records;
      at += length;
    }
  }
  return found;
}

TEST_F(ProjectTest, RockRidgeRecordsAndContinuationAreasAgreeWithTheLayout) {
  project.FFileSystems |= kFsRockRidge;
  TDirRec* folder = Folder("folder");
  for (int i = 0; i < 30; ++i) {
    TDirRec* file = File("f" + std::to_string(i), 1, i % 2 ? folder : nullptr);
    file->RockRidge = std::make_unique<TRockRidge>();
    // A record's length is a single byte, so a 255-byte name cannot fit beside the record's fixed
    // fields and has to go on in a continuation area.
    file->RockRidge->Name = std::to_string(100 + i) + std::string(252, 'n');  // 255 bytes
    file->RockRidge->Mode = S_IFREG | 0600;
  }
  TDirRec* link = File("link", 0);
  link->RockRidge = std::make_unique<TRockRidge>();
  link->RockRidge->Mode = S_IFLNK | 0777;
  // 15 parts of 241 bytes make 3,615, more than one 2048-byte block can hold.
  for (int i = 0; i < 15; ++i) link->RockRidge->SymlinkTarget += "/" + std::string(240, 'x');
  File("huge", 2ull * kMaxExtentBytes + 5);  // three records, each with its areas
  project.ShowPreparing();
  const ImageLayout layout = LayOutImage(project);
  ASSERT_TRUE(layout.rockRidge);

  uint32_t lastAreaBlock = 0;
  // The first FDirCount nodes are the directories, and the plan lists its entries in the same
  // order, so one index serves both.
  for (int32_t i = 0; i < project.FDirCount; ++i) {
    const TDirRec& directory = *project.Node(static_cast<std::size_t>(i));
    const DirectorySystemUse& systemUse = layout.rockRidge->directories[static_cast<std::size_t>(i)];
    const std::vector<uint8_t> extent = WriteDirectory(directory, Tree::Iso, &systemUse);
    // The layout fixed this size before anything was written; a difference would put the areas and
    // all that follows them at the wrong blocks.
    ASSERT_EQ(extent.size(), directory.IsoEntry.DataLength());
    std::size_t records = 0;
    const std::vector<Continuation> areas = CheckRecords(extent, records);
    // Both counts include "." and "..", and one record for each extent of "huge".
    EXPECT_EQ(records, systemUse.records.size());
    EXPECT_FALSE(areas.empty());
    // The areas lie in the blocks right after the directory's extent.
    const uint32_t first = directory.IsoEntry.Extent() + static_cast<uint32_t>(BlocksFor(extent.size()));
    for (const Continuation& area : areas) {
      EXPECT_GE(area.block, first);
      EXPECT_LT(area.block, first + systemUse.ContinuationBlocks());
      // An area has to end in the block it starts in.
      EXPECT_LE(area.offset + area.length, kBlockSize);
      lastAreaBlock = std::max(lastAreaBlock, area.block);
    }
  }
  // The Joliet tree and the files come after every area.
  EXPECT_GT(project.Root()->JolietEntry.Extent(), lastAreaBlock);
  EXPECT_GT(static_cast<uint32_t>(project.FFirstFileLba), lastAreaBlock);
}

// A link's target goes out as the same bytes it came in as, slashes and all.
TEST_F(ProjectTest, LinkTargetsAreWrittenByteForByte) {
  project.FFileSystems |= kFsRockRidge;
  // Leading, trailing and doubled slashes and "." and ".." parts are the forms that splitting a
  // target into components and joining it again could lose.
  const std::vector<std::string> targets = {".///file", "/tmp/", "a//b/", "//x", "/", "//", "../up/./x", "plain", "a//"};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    TDirRec* link = File("link" + std::to_string(i), 0);
    link->RockRidge = std::make_unique<TRockRidge>();
    link->RockRidge->Mode = S_IFLNK | 0777;
    link->RockRidge->SymlinkTarget = targets[i];
  }
  project.ShowPreparing();
  const std::shared_ptr<RockRidgePlan> plan = PlanRockRidge(project);
  const std::vector<RecordSystemUse>& records = plan->directories.at(0).records;
  std::size_t record = 2;  // after "." and ".."
  // The links are empty files with one record each, so records and children advance together.
  for (const TDirRec* child = project.Root()->FirstChild; child; child = child->NextSibling, ++record) {
    // The callback stands in for reading continuation areas. It returns no bytes, so each target
    // has to be read whole from its own record.
    const RockRidgeEntries read = ReadSystemUse(records.at(record).bytes, 0, [](uint64_t, uint32_t, uint32_t) {
      return std::vector<uint8_t>{};
    });
    EXPECT_FALSE(read.damaged) << child->RockRidge->SymlinkTarget;
    EXPECT_EQ(read.fields.SymlinkTarget, child->RockRidge->SymlinkTarget);
  }
}

TEST_F(ProjectTest, WithoutRockRidgeRecordsCarryNothingAfterTheirNames) {
  File("plain.txt");
  project.ShowPreparing();
  const ImageLayout layout = LayOutImage(project);
  EXPECT_FALSE(layout.rockRidge);
  const std::vector<uint8_t> extent = WriteDirectory(*project.Root(), Tree::Iso);
  // "." and ".." are 33 + 1 = 34 bytes each, so the file's record starts at 68, and its length
  // must be that of its name alone.
  EXPECT_EQ(extent[0], 34);
  EXPECT_EQ(extent[34], 34);
  EXPECT_EQ(extent[68], RecordLength(extent[68 + 32]));
}

}  // namespace
}  // namespace voluminar
