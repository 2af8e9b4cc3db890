// Files recorded in several extents: consecutive records of one name, all but the last with
// the multi-extent flag. No tool writes them for small files, so the records are made here;
// they read as one file whose bytes are the extents' in record order, and save as one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "core/reader/extract.h"
#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::Box;

struct Part {
  uint32_t block;
  uint32_t length;
  bool continued;  // the multi-extent flag
};

std::string PartRecords(const std::string& name, const std::vector<Part>& parts) {
  std::string records;
  for (const Part& part : parts) {
    std::string record = test::DirectoryRecord(part.block, part.length, false, name);
    if (part.continued) record[25] = static_cast<char>(record[25] | 0x80);
    records += record;
  }
  return records;
}

// Blocks 19, 20, 21... of every image hold 'a', 'b', 'c'... so each part's bytes show where
// they came from.
constexpr uint32_t kFirstDataBlock = 19, kDataBlocks = 4;
std::string Bytes(char letter, std::size_t count) { return std::string(count, letter); }

struct MultiExtentCase {
  const char* label;
  std::vector<std::string> records;  // the root's, each a string of whole records
  test::Listing listed;
  std::string big;  // BIG.DAT's bytes as extracted
  int openWarnings;
  bool incomplete = false;  // extraction says BIG.DAT is cut short
};
void PrintTo(const MultiExtentCase& c, std::ostream* out) { *out << c.label; }

const MultiExtentCase kCases[] = {
    {"three_parts_in_order",
     {PartRecords("BIG.DAT;1", {{19, 2048, true}, {20, 2048, true}, {21, 100, false}}),
      PartRecords("NEXT.TXT;1", {{22, 5, false}})},
     {{"/BIG.DAT", {false, 4196}}, {"/NEXT.TXT", {false, 5}}},
     Bytes('a', 2048) + Bytes('b', 2048) + Bytes('c', 100),
     0},
    {"parts_out_of_block_order",
     {PartRecords("BIG.DAT;1", {{21, 2048, true}, {19, 10, false}})},
     {{"/BIG.DAT", {false, 2058}}},
     Bytes('c', 2048) + Bytes('a', 10),
     0},
    {"parts_not_of_whole_blocks", {PartRecords("BIG.DAT;1", {{19, 10, true}, {20, 10, false}})},
     {{"/BIG.DAT", {false, 20}}}, Bytes('a', 10) + Bytes('b', 10), 0},
    {"flag_on_the_last_record_of_the_folder",
     {PartRecords("BIG.DAT;1", {{19, 2048, true}, {20, 5, true}})},
     {{"/BIG.DAT", {false, 2053}}},
     Bytes('a', 2048) + Bytes('b', 5),
     1},
    {"another_name_ends_the_parts",
     {PartRecords("BIG.DAT;1", {{19, 3, true}}), PartRecords("OTHER.DAT;1", {{20, 5, false}})},
     {{"/BIG.DAT", {false, 3}}, {"/OTHER.DAT", {false, 5}}},
     Bytes('a', 3),
     1},
    {"part_past_the_end_of_the_image",
     {PartRecords("BIG.DAT;1", {{19, 2048, true}, {90000, 2048, false}})},
     {{"/BIG.DAT", {false, 4096}}},
     Bytes('a', 2048),
     0,
     true},
};

class MultiExtentTest : public ::testing::TestWithParam<MultiExtentCase> {
 protected:
  test::ScriptedInteraction interaction;
  TCindervale project{interaction};
  test::TempTree tree;

  fs::path At(const std::string& relative) const { return tree.Path() / relative; }

  void WriteImage(const fs::path& image, const std::vector<std::string>& records) {
    test::WriteImageWithRoot(image, records);
    std::string data;
    for (uint32_t i = 0; i < kDataBlocks; ++i) data += Bytes(static_cast<char>('a' + i), 2048);
    test::PatchBytes(image, uint64_t{kFirstDataBlock} * 2048, data);
  }
  int CountOf(Box::Kind kind) const {
    int count = 0;
    for (const Box& box : interaction.boxes) count += box.kind == kind;
    return count;
  }
};

TEST_P(MultiExtentTest, PartsReadAsOneFile) {
  const MultiExtentCase& c = GetParam();
  const fs::path image = At("parts.iso");
  WriteImage(image, c.records);
  ASSERT_TRUE(project.OpenImage(image.string()));
  EXPECT_EQ(test::ProjectListing(project), c.listed);
  EXPECT_EQ(CountOf(Box::Kind::Warning), c.openWarnings) << ::testing::PrintToString(interaction.Texts());
  EXPECT_EQ(project.FTotalSize, static_cast<int64_t>(test::SumOfFileSizes(c.listed)));

  interaction.boxes.clear();
  const bool whole = project.ExtractTree(project.Root(), At("out").string(), kReplaceExisting);
  EXPECT_EQ(whole, !c.incomplete);
  EXPECT_EQ(test::ReadFileBytes(At("out/BIG.DAT")), c.big);
  // Extracted once, so nothing asks about replacing an earlier part.
  for (const Box& box : interaction.boxes) EXPECT_EQ(box.kind, Box::Kind::Warning) << box.text;
  EXPECT_EQ(CountOf(Box::Kind::Warning), c.incomplete ? 1 : 0) << ::testing::PrintToString(interaction.Texts());
}

INSTANTIATE_TEST_SUITE_P(CraftedRecords, MultiExtentTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.label); });

// Saved again, a file of several small parts becomes one extent of its whole bytes, which
// xorriso reads as one file.
TEST_F(MultiExtentTest, SavedPartsBecomeOneExtent) {
  WriteImage(At("parts.iso"), kCases[0].records);
  ASSERT_TRUE(project.OpenImage(At("parts.iso").string()));
  ASSERT_TRUE(project.SaveImage(At("saved.iso").string())) << ::testing::PrintToString(interaction.Texts());

  const test::Listing expected = {{"/BIG.DAT", {false, 4196}}, {"/NEXT.TXT", {false, 5}}};
  EXPECT_EQ(test::XorrisoListing(At("saved.iso"), false), expected);
  EXPECT_EQ(test::XorrisoListing(At("saved.iso"), true), expected);
  TCindervale reopened{interaction};
  ASSERT_TRUE(reopened.OpenImage(At("saved.iso").string()));
  const TDirRec* big = test::FindNode(reopened, "/BIG.DAT");
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(big->SourceParts.empty());
  EXPECT_EQ(test::FileFromImage(reopened, *big), kCases[0].big);
}

// A crafted image with 100,000 parts of one file: one node, its bytes in order, no blow-up.
TEST_F(MultiExtentTest, HundredThousandPartsAreOneFile) {
  constexpr uint32_t kParts = 100000;
  std::vector<Part> parts(kParts, Part{kFirstDataBlock, 1, true});
  parts.back().continued = false;
  // Records of ~42 bytes fill some 2,100 blocks from 18 on: the data block lies in the root's
  // records, which is as good a byte as any.
  const fs::path image = At("many.iso");
  std::vector<std::string> records;
  for (const Part& part : parts) records.push_back(PartRecords("BIG.DAT;1", {part}));
  test::WriteImageWithRoot(image, records);
  const char byte = test::ReadFileBytes(image)[kFirstDataBlock * 2048];

  ASSERT_TRUE(project.OpenImage(image.string()));
  EXPECT_EQ(project.NodeCount(), 2u);
  EXPECT_EQ(test::ProjectListing(project), (test::Listing{{"/BIG.DAT", {false, kParts}}}));
  EXPECT_TRUE(interaction.boxes.empty()) << ::testing::PrintToString(interaction.Texts());
  ASSERT_TRUE(project.ExtractTree(project.Root(), At("out").string(), kReplaceExisting));
  EXPECT_EQ(test::ReadFileBytes(At("out/BIG.DAT")), std::string(kParts, byte));
}

}  // namespace
}  // namespace voluminar
