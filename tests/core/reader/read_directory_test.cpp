// Directory import of damaged images: genisoimage images with a few bytes changed. Whatever
// the records say, nothing outside a buffer is read (the sanitizer build watches), what cannot
// be read is left out, the rest of the tree opens, and one warning tells the person.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "core/model/cindervale.h"
#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::Box;

using Patch = std::function<void(const fs::path& image)>;

void SetExtent(const fs::path& image, const std::string& path, uint32_t extent) {
  test::PatchBoth32(image, test::RecordOffset(image, path, false) + test::kRecordExtent, extent);
}
void SetDataLength(const fs::path& image, const std::string& path, uint32_t length, bool joliet = false) {
  test::PatchBoth32(image, test::RecordOffset(image, path, joliet) + test::kRecordDataLength, length);
}
void SetNameLength(const fs::path& image, const std::string& path, uint8_t length, bool joliet) {
  test::PatchBytes(image, test::RecordOffset(image, path, joliet) + test::kRecordNameLength,
                   std::string(1, static_cast<char>(length)));
}
// The folder at path gets the extent of the folder at target.
void Repoint(const fs::path& image, const std::string& path, const std::string& target) {
  SetExtent(image, path, test::RecordExtent(image, test::RecordOffset(image, target, false)));
}

struct HostileCase {
  const char* label;
  bool joliet;  // the image has a Joliet tree, and the patch is made there
  Patch patch;
  // Entries of the undamaged tree that are no longer shown, and entries shown instead.
  std::vector<std::string> gone;
  test::Listing added;
  int warnings;
  // Records below this folder are garbage: what they become is not looked at.
  const char* garbageUnder = nullptr;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c) { return out << c.label; }

// ISO 9660 names: A/INNER/DEEP.TXT, A/ONE.TXT, B/TWO.TXT, TOP.TXT; Joliet names in lower case.
const HostileCase kHostileCases[] = {
    {"folder_points_at_root", false, [](const fs::path& i) { Repoint(i, "/A/INNER", "/"); },
     {"/A/INNER/DEEP.TXT"}, {}, 1},
    {"folder_points_at_its_parent", false, [](const fs::path& i) { Repoint(i, "/A/INNER", "/A"); },
     {"/A/INNER/DEEP.TXT"}, {}, 1},
    {"folder_points_at_a_folder_read_before", false, [](const fs::path& i) { Repoint(i, "/B", "/A/INNER"); },
     {"/B/TWO.TXT"}, {}, 1},
    {"folder_extent_past_end_of_file", false, [](const fs::path& i) { SetExtent(i, "/B", 0x00FFFFF0); },
     {"/B/TWO.TXT"}, {}, 1},
    {"folder_extent_at_last_32_bit_block", false, [](const fs::path& i) { SetExtent(i, "/B", 0xFFFFFFFF); },
     {"/B/TWO.TXT"}, {}, 1},
    {"folder_of_zero_bytes", false, [](const fs::path& i) { SetDataLength(i, "/B", 0); }, {"/B/TWO.TXT"}, {}, 1},
    {"folder_shorter_than_dot_records", false, [](const fs::path& i) { SetDataLength(i, "/B", 40); },
     {"/B/TWO.TXT"}, {}, 1},
    {"folder_of_100_MB", false, [](const fs::path& i) { SetDataLength(i, "/B", 100u << 20); }, {"/B/TWO.TXT"}, {}, 1},
    // Its own block is read, then whatever follows it in the file, then zeros past the end.
    {"folder_length_past_end_of_file", false, [](const fs::path& i) { SetDataLength(i, "/B", 4u << 20); }, {}, {}, 1,
     "/B"},
    {"identifier_longer_than_its_record", false, [](const fs::path& i) { SetNameLength(i, "/A/ONE.TXT", 200, false); },
     {"/A/ONE.TXT"}, {}, 1},
    // The rest of the record is zero, so the walk goes on from a known place.
    {"record_shorter_than_a_record", false,
     [](const fs::path& i) {
       test::PatchBytes(i, test::RecordOffset(i, "/A/ONE.TXT", false), std::string("\x14") + std::string(41, '\0'));
     },
     {"/A/ONE.TXT"}, {}, 1},
    // The root's size ends inside its last record, TOP.TXT.
    {"record_running_past_the_folder", false,
     [](const fs::path& i) {
       const uint64_t root = test::RecordOffset(i, "/", false);
       const uint64_t top = test::RecordOffset(i, "/TOP.TXT", false);
       const uint64_t start = uint64_t{test::RecordExtent(i, root)} * 2048;
       test::PatchBoth32(i, root + test::kRecordDataLength, static_cast<uint32_t>(top - start + 35));
     },
     {"/TOP.TXT"}, {}, 1},
    // Not seen when the tree is read; a file that runs past the end is a problem of its copy.
    {"file_length_past_end_of_file", false, [](const fs::path& i) { SetDataLength(i, "/TOP.TXT", 0x7FFFFFFF); },
     {"/TOP.TXT"}, {{"/TOP.TXT", {false, 0x7FFFFFFF}}}, 0},
    // A stray last byte of a UCS-2 name is dropped; a name of no whole character gets "_".
    {"joliet_identifier_of_odd_length", true, [](const fs::path& i) { SetNameLength(i, "/a/one.txt", 13, true); },
     {"/a/one.txt"}, {{"/a/one.tx", {false, 60}}}, 0},
    {"joliet_identifier_of_one_byte", true, [](const fs::path& i) { SetNameLength(i, "/a/one.txt", 1, true); },
     {"/a/one.txt"}, {{"/a/_", {false, 60}}}, 0},
    {"joliet_folder_extent_past_end_of_file", true,
     [](const fs::path& i) {
       test::PatchBoth32(i, test::RecordOffset(i, "/b", true) + test::kRecordExtent, 0x00FFFFF0);
     },
     {"/b/two.txt"}, {}, 1},
};

class HostileImageTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  test::TempTree temp;
  test::ScriptedInteraction interaction;
  TCindervale project{interaction};

  // genisoimage [-J] -o base.iso src
  fs::path BaseImage(bool joliet) {
    const fs::path src = temp.Folder("src");
    fs::create_directories(src / "a" / "inner");
    fs::create_directories(src / "b");
    test::WriteFileBytes(src / "a" / "inner" / "deep.txt", std::string(50, 'd'));
    test::WriteFileBytes(src / "a" / "one.txt", std::string(60, 'o'));
    test::WriteFileBytes(src / "b" / "two.txt", std::string(70, 't'));
    test::WriteFileBytes(src / "top.txt", std::string(80, 'p'));
    const fs::path image = temp.Path() / "base.iso";
    test::Genisoimage(joliet ? std::vector<std::string>{"-J"} : std::vector<std::string>{}, src, image);
    return image;
  }
  int CountOf(Box::Kind kind) const {
    return static_cast<int>(std::count_if(interaction.boxes.begin(), interaction.boxes.end(),
                                          [kind](const Box& box) { return box.kind == kind; }));
  }
};

TEST_P(HostileImageTest, RestOfTheTreeOpens) {
  const HostileCase& c = GetParam();
  const fs::path image = BaseImage(c.joliet);
  test::Listing expected = test::XorrisoListing(image, c.joliet);
  ASSERT_FALSE(expected.empty());
  c.patch(image);
  for (const std::string& path : c.gone) ASSERT_EQ(expected.erase(path), 1u) << path;
  expected.insert(c.added.begin(), c.added.end());

  ASSERT_TRUE(project.OpenImage(image.string()));
  EXPECT_EQ(project.FHasJolietSvd, c.joliet);
  EXPECT_EQ(CountOf(Box::Kind::Error), 0) << ::testing::PrintToString(interaction.Texts());
  EXPECT_EQ(CountOf(Box::Kind::Warning), c.warnings) << ::testing::PrintToString(interaction.Texts());

  test::Listing shown = test::ProjectListing(project);
  EXPECT_EQ(project.FTotalSize, static_cast<int64_t>(test::SumOfFileSizes(shown)));
  if (c.garbageUnder) {
    const std::string prefix = std::string(c.garbageUnder) + "/";
    std::erase_if(shown, [&](const auto& entry) { return entry.first.starts_with(prefix) && !expected.contains(entry.first); });
  }
  EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(PatchedGenisoimage, HostileImageTest, ::testing::ValuesIn(kHostileCases),
                         [](const auto& tested) { return std::string(tested.param.label); });

// A Joliet name that is no whole UCS-2 text still gives a usable ISO name.
TEST_F(HostileImageTest, BrokenJolietIdentifierGetsAnIsoName) {
  const fs::path image = BaseImage(true);
  const uint64_t record = test::RecordOffset(image, "/a/one.txt", true);
  const struct {
    uint8_t length;
    const char* joliet;
    const char* iso;
  } cases[] = {{13, "one.tx", "ONE.TX"}, {1, "_", "_"}, {0, "_", "_"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    test::PatchBytes(image, record + test::kRecordNameLength, std::string(1, static_cast<char>(c.length)));
    ASSERT_TRUE(project.OpenImage(image.string()));
    const TDirRec* node = test::FindNode(project, std::string("/a/") + c.joliet);
    ASSERT_NE(node, nullptr) << ::testing::PrintToString(test::ProjectListing(project));
    EXPECT_EQ(node->IsoName, c.iso);
    EXPECT_EQ(node->JolietName.size() % 2, 0u);
    EXPECT_EQ(node->IsoEntry.NameLen, node->IsoName.size());
    EXPECT_EQ(node->JolietEntry.NameLen, node->JolietName.size());
  }
}

// Descriptors up to the very end of the file: the Joliet search stops there.
TEST_F(HostileImageTest, JolietSearchStopsAtTheEndOfTheFile) {
  const fs::path image = BaseImage(false);
  std::string bytes = test::ReadFileBytes(image);
  bytes.replace(17 * 2048, 2048, bytes.substr(16 * 2048, 2048));
  bytes.resize(18 * 2048);
  test::WriteFileBytes(image, bytes);

  ASSERT_TRUE(project.OpenImage(image.string()));
  EXPECT_FALSE(project.FHasJolietSvd);
  // The root lies past the end of what is left.
  EXPECT_EQ(project.Root()->FirstChild, nullptr);
  EXPECT_EQ(CountOf(Box::Kind::Warning), 1) << ::testing::PrintToString(interaction.Texts());
  EXPECT_EQ(CountOf(Box::Kind::Error), 0);
}

// Nesting is bounded: a chain deeper than that is cut, the folders above the cut open.
TEST_F(HostileImageTest, DeepFolderChainIsCut) {
  const fs::path image = temp.Path() / "chain.iso";
  test::WriteFolderChainImage(image, 1100);
  ASSERT_TRUE(project.OpenImage(image.string()));
  uint16_t deepest = 0;
  for (const auto& node : project.Nodes()) deepest = std::max(deepest, node->Level);
  EXPECT_GE(deepest, 100);
  EXPECT_LE(deepest, 1001);
  EXPECT_LT(project.NodeCount(), 1101u);
  EXPECT_EQ(CountOf(Box::Kind::Warning), 1) << ::testing::PrintToString(interaction.Texts());
  // Every folder that was read is linked below the one above it.
  EXPECT_EQ(test::ProjectListing(project).size(), project.NodeCount() - 1);
}

// Thousands of folders that each claim 64 MB past the end of a small file: only what the
// file holds is read, so opening takes no longer than for any small image (it once took
// minutes, zeroing 64 MB for each).
TEST_F(HostileImageTest, ManyHugeFoldersPastTheEndOpenQuickly) {
  std::vector<std::string> records;
  for (uint32_t i = 0; i < 2000; ++i)
    records.push_back(test::DirectoryRecord(0x00F00000 + i, (64u << 20) - 1, true, "D" + std::to_string(i)));
  const fs::path image = temp.Path() / "huge.iso";
  test::WriteImageWithRoot(image, records);

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(project.OpenImage(image.string()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(project.NodeCount(), 2001u);
  EXPECT_EQ(CountOf(Box::Kind::Warning), 1) << ::testing::PrintToString(interaction.Texts());
}

// Folders that start inside each other's blocks: every block of folder records is read as
// records once, so the tree stays as small as the records the file holds (it once grew as the
// square of the image, 860 KB taking 1.1 GB). What was left out is remembered for the save.
TEST_F(HostileImageTest, OverlappingFoldersAreReadOnce) {
  // About 50 records of some 40 bytes fill a block: the root spans kBlocks blocks.
  constexpr uint32_t kRoot = 18, kBlocks = 400;
  std::vector<std::string> records;
  for (uint32_t n = 0; n < kBlocks * 50; ++n) {
    // Each names a folder that starts inside the root's own blocks and runs to their end.
    const uint32_t start = 1 + n % (kBlocks - 1);
    records.push_back(test::DirectoryRecord(kRoot + start, (kBlocks - start) * 2048, true, "D" + std::to_string(n)));
  }
  const fs::path image = temp.Path() / "overlap.iso";
  test::WriteImageWithRoot(image, records);

  ASSERT_TRUE(project.OpenImage(image.string()));
  const std::size_t recordsTheFileCanHold = fs::file_size(image) / 34;
  EXPECT_LE(project.NodeCount(), recordsTheFileCanHold + 1);
  EXPECT_GT(project.NodeCount(), std::size_t{kBlocks});  // the root's own records are all there
  EXPECT_TRUE(project.FTreeIncomplete);
  EXPECT_EQ(CountOf(Box::Kind::Warning), 1) << ::testing::PrintToString(interaction.Texts());
  EXPECT_EQ(project.FTreeProblem, interaction.boxes.front().text);
}

// An undamaged image opens without a word and with its tree whole.
TEST_F(HostileImageTest, WholeImageIsComplete) {
  ASSERT_TRUE(project.OpenImage(BaseImage(true).string()));
  EXPECT_FALSE(project.FTreeIncomplete);
  EXPECT_TRUE(interaction.boxes.empty()) << ::testing::PrintToString(interaction.Texts());
}

}  // namespace
}  // namespace voluminar
