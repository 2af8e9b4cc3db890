/*
 * Checks the project tree through its edits: creating a project, adding files and folders,
 * deleting, renaming and fitting names. Each edit has to keep several things in step: the sibling
 * chain, the node list with its positions, the total size and the capacity derived from it, and
 * the ISO and Joliet records of a node. Names are stored as given when a node is added and are
 * cut, mapped and numbered only by FitNames. Record dates are tested separately, without a
 * project.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "core/model/cindervale.h"
#include "support/project_fixture.h"

namespace voluminar {
namespace {

using test::ProjectTest;
using Strings = std::vector<std::string>;

TEST_F(ProjectTest, NewDataProjectHasOnlyTheRoot) {
  ASSERT_EQ(project.NodeCount(), 1u);
  const TDirRec* root = project.Root();
  EXPECT_TRUE(IsDirectory(*root));
  EXPECT_EQ(root->Level, 1);
  EXPECT_EQ(root->Parent, nullptr);
  // The root has no text name: it is one zero byte for ISO and one zero UTF-16 unit, two bytes,
  // for Joliet.
  EXPECT_EQ(root->IsoName, std::string(1, '\0'));
  EXPECT_EQ(root->JolietName, std::string(2, '\0'));
  EXPECT_EQ(root->JolietEntry.NameLen, 2);
  EXPECT_EQ(root->IsoEntry.Extent(), 21u);
  EXPECT_EQ(root->IsoEntry.RecDate[6], 0);
  EXPECT_EQ(project.FTotalSize, 0);
  EXPECT_EQ(project.FCapacity, 681984000);
  EXPECT_EQ(project.FFileSystems, 3);
  ASSERT_EQ(project.FTracks.size(), 2u);
  EXPECT_EQ(project.FTracks[0]->Session, 1);
  EXPECT_EQ(project.FTracks[1]->Session, 0);
  EXPECT_EQ(project.FTracks[1]->Mode, kModeMode1_2048);
}

TEST_F(ProjectTest, NewAudioProject) {
  // The file gives the old project a size, so that the total of 0 below shows it was reset.
  File("a.txt", 100);
  ASSERT_TRUE(project.NewProject(kKindAudio));
  EXPECT_EQ(project.FCapacity, 783216000);
  EXPECT_EQ(project.FTotalSize, 0);
  EXPECT_TRUE(project.FTracks.empty());
}

// Each capacity must stay above the total: one byte less keeps it, and an equal total moves on to
// the next. In the last two rows the sums are 4394967295 and 4394967296, one on either side of the
// second step.
TEST_F(ProjectTest, CapacityStepsWithTheTotal) {
  struct Case {
    std::vector<uint64_t> sizes;
    int64_t capacity;
  } cases[] = {
      {{681983999}, 681984000},
      {{681984000}, 4394967296},
      {{681983999, 1}, 4394967296},
      {{4294967295, 100000000}, 4394967296},
      {{4294967295, 100000001}, 8789934592},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(project.NewProject(kKindData));
    for (uint64_t size : c.sizes) File("f", size);
    EXPECT_EQ(project.FCapacity, c.capacity) << c.sizes.size() << " files, first " << c.sizes[0];
  }
}

TEST_F(ProjectTest, FillGaugeFollowsTheTotal) {
  // Half of the first capacity, 681984000, hence 50 percent.
  File("half", 340992000);
  EXPECT_EQ(gauge.positions.back(), 50);
}

// A file's whole size is kept in 64 bits; its records hold the first extent's length, the
// largest whole-block extent once the file needs more than one.
TEST_F(ProjectTest, FilesOfFourGigabytesAndMoreAreAddedWhole) {
  TDirRec* largest = File("ok.bin", 0xFFFFFFFFull);
  TDirRec* huge = File("huge.bin", 0x100000000ull);
  EXPECT_EQ(ChildNames(project.Root()), (Strings{"ok.bin", "huge.bin"}));
  // This is the largest length a 32-bit field can hold. One byte more and the record can no longer
  // state the whole size, so DataSize has to.
  EXPECT_EQ(largest->IsoEntry.DataLength(), 0xFFFFFFFFu);
  EXPECT_EQ(huge->DataSize, 0x100000000ull);
  EXPECT_EQ(huge->IsoEntry.DataLength(), kMaxExtentBytes);
  EXPECT_EQ(huge->JolietEntry.DataLength(), kMaxExtentBytes);
  EXPECT_EQ(project.FTotalSize, 0x1FFFFFFFFll);
  EXPECT_TRUE(interaction.boxes.empty());
  ASSERT_TRUE(project.DeleteNode(huge));
  // The deletion must subtract DataSize, not the shorter length in the record, or part of the
  // large file would stay in the total.
  EXPECT_EQ(project.FTotalSize, 0xFFFFFFFFll);
}

TEST_F(ProjectTest, NewFoldersGoFirstAndFilesLast) {
  File("one.txt");
  Folder("Later");
  File("two.txt");
  TDirRec* newest = Folder("NewFolder");
  EXPECT_EQ(ChildNames(project.Root()), (Strings{"NewFolder", "Later", "one.txt", "two.txt"}));
  EXPECT_EQ(newest->Level, 2);
  EXPECT_EQ(newest->Origin, 0);
  EXPECT_EQ(newest->IsoName, "NEWFOLDER");
  // Nine characters at two bytes each.
  EXPECT_EQ(newest->JolietEntry.NameLen, 18);
  EXPECT_EQ(newest->IsoEntry.VolSeq(), 1);
  EXPECT_EQ(newest->JolietEntry.FileFlags, kDirectoryFlag);
}

// Appends remember the last child; deletes and other folders must not mislead them.
TEST_F(ProjectTest, AppendsStayInChainOrderAroundOtherEdits) {
  TDirRec* sub = Folder("sub");
  File("a");
  TDirRec* b = File("b");
  File("inner", 1, sub);
  File("c");
  // The chain is sub, a, b, c, so three steps from the first child reach c. It was also the last
  // node added, so "d" must find b as the new end instead of linking to a deleted node.
  ASSERT_TRUE(project.DeleteNode(project.Root()->FirstChild->NextSibling->NextSibling->NextSibling));  // c
  File("d");
  // Here the deleted node is in the middle, so the end of the chain, d, must stay what the next
  // append uses.
  ASSERT_TRUE(project.DeleteNode(b));
  File("e");
  Folder("first");
  File("f");
  EXPECT_EQ(ChildNames(project.Root()), (Strings{"first", "sub", "a", "d", "e", "f"}));
  EXPECT_EQ(ChildNames(sub), Strings{"inner"});
}

TEST_F(ProjectTest, AddedFileCarriesItsNamesSizeAndDate) {
  project.AddFromDisk(project.Root(), "/some/where/Readme.txt", CalendarTime{2024, 12, 14, 15, 50, 7}, 2049, false);
  const TDirRec* node = project.Root()->FirstChild;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->IsoName, "README.TXT");
  EXPECT_EQ(node->IsoEntry.NameLen, 10);
  EXPECT_EQ(node->JolietEntry.NameLen, 20);
  EXPECT_EQ(node->SourcePath, "/some/where/Readme.txt");
  EXPECT_EQ(node->Origin, 2);
  EXPECT_EQ(node->Level, 2);
  EXPECT_EQ(node->IsoEntry.DataLength(), 2049u);
  EXPECT_EQ(node->JolietEntry.DataLength(), 2049u);
  // The year is stored as years since 1900, so 2024 is 124; the last byte, the zone offset, is 0.
  const uint8_t date[7] = {124, 12, 14, 15, 50, 7, 0};
  EXPECT_EQ(0, std::memcmp(node->IsoEntry.RecDate, date, 7));
  EXPECT_EQ(0, std::memcmp(node->JolietEntry.RecDate, date, 7));
  const CalendarTime shown = RecDateToDateTime(node->IsoEntry.RecDate);
  EXPECT_EQ(shown.year, 2024);
  EXPECT_EQ(shown.second, 7);
}

// A record's fields are the time of a zone its seventh byte names (quarter hours east of
// UTC); the instant is the fields less that offset. Offsets no tool writes count as none.
TEST(RecordDateTest, NamesTheInstantOfItsFieldsLessItsOffset) {
  // Shanghai's 32 quarter hours are 8 hours, so 12:16 becomes 04:16. The seventh byte is signed:
  // -20 quarters are 5 hours west, so 02:00 becomes 07:00. Offsets from -48 to 52 are applied, and
  // the rows with 53, -49 and -128 lie just or far outside that range.
  const struct {
    const char* label;
    uint8_t record[7];
    CalendarTime utc;
  } cases[] = {
      {"UTC", {124, 5, 6, 4, 16, 0, 0}, {2024, 5, 6, 4, 16, 0}},
      {"Shanghai +08:00", {124, 5, 6, 12, 16, 0, 32}, {2024, 5, 6, 4, 16, 0}},
      {"New York -05:00", {124, 1, 1, 2, 0, 0, static_cast<uint8_t>(-20)}, {2024, 1, 1, 7, 0, 0}},
      {"+13:00 back over a leap day", {124, 3, 1, 0, 30, 0, 52}, {2024, 2, 29, 11, 30, 0}},
      {"-12:00 over the year's end", {123, 12, 31, 20, 0, 0, static_cast<uint8_t>(-48)}, {2024, 1, 1, 8, 0, 0}},
      {"+53 is out of range", {124, 5, 6, 4, 16, 0, 53}, {2024, 5, 6, 4, 16, 0}},
      {"-49 is out of range", {124, 5, 6, 4, 16, 0, static_cast<uint8_t>(-49)}, {2024, 5, 6, 4, 16, 0}},
      {"-128 is out of range", {124, 5, 6, 4, 16, 0, 0x80}, {2024, 5, 6, 4, 16, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CalendarTime got = RecDateToDateTime(c.record);
    EXPECT_EQ((std::vector<int>{got.year, got.month, got.day, got.hour, got.minute, got.second}),
              (std::vector<int>{c.utc.year, c.utc.month, c.utc.day, c.utc.hour, c.utc.minute, c.utc.second}));
    // timegm reads the fields as UTC, whatever the zone of the machine, with years from 1900 and
    // months from 0. The seconds stay at 0, as in every row.
    std::tm fields{};
    fields.tm_year = c.utc.year - 1900;
    fields.tm_mon = c.utc.month - 1;
    fields.tm_mday = c.utc.day;
    fields.tm_hour = c.utc.hour;
    fields.tm_min = c.utc.minute;
    EXPECT_EQ(RecDateToTime(c.record), timegm(&fields));
  }
}

// Each fitting says what it shortened itself: the counts of an earlier one do not linger.
TEST_F(ProjectTest, FittingCountsWhatItShortenedPerTree) {
  File(std::string(112, 'n') + ".txt");
  File("short.txt");
  Folder("A folder name of more than eight");
  // Counts and a path left over from before; FitNames has to clear them rather than add to them.
  project.FShortenedNames = {7, 7, {"/stale"}};
  ASSERT_TRUE(project.FitNames());
  // The 116-unit file name is over the Joliet limit of 64, and the folder name with its 32 is not.
  // For ISO level 1 both have bases longer than 8, while "short.txt" fits.
  EXPECT_EQ(project.FShortenedNames.joliet, 1u);
  EXPECT_EQ(project.FShortenedNames.iso, 2u);
  EXPECT_TRUE(project.FShortenedNames.notUtf8.empty());
  project.FJolietNameLevel = kJolietExtended;
  project.FIsoNameLevel = kIsoLevel2;
  ASSERT_TRUE(project.FitNames());
  // The original 116 units would be over 110 as well. The count is 0 because the first fitting
  // stored its results in the nodes, and the second starts from those shorter names.
  EXPECT_EQ(project.FShortenedNames.joliet, 0u);
  EXPECT_EQ(project.FShortenedNames.iso, 0u);
}

// Joliet (and the UDF names made from it) never gets the characters Joliet forbids; the Rock
// Ridge name stays, and only a name read from an image's records keeps a version suffix.
TEST_F(ProjectTest, FittingMapsJolietForbiddenCharacters) {
  File("semi;colon.txt");
  File("semi_colon.txt");
  File("a;1");
  TDirRec* posix = Folder("b;1");
  posix->RockRidge = std::make_unique<TRockRidge>();
  posix->RockRidge->Name = "b;1";
  Folder("README.TXT;1");
  Folder("q?:*\\");
  ASSERT_TRUE(project.FitNames());
  // The forbidden characters must be replaced before duplicates are looked for: "semi;colon.txt"
  // turns into the name its sibling already has, and as the earlier of the two it keeps it.
  // "README.TXT;1" keeps its version, while the file "a;1" and the folder with a Rock Ridge name
  // lose their semicolon.
  EXPECT_EQ(ChildNames(project.Root()),
            (Strings{"q____", "README.TXT;1", "b_1", "semi_colon.txt", "semi_colon~1.txt", "a_1"}));
  EXPECT_EQ(posix->RockRidge->Name, "b;1");
}

TEST_F(ProjectTest, DeletingASubtreeTakesItsSizesAndNodes) {
  TDirRec* keep = File("keep", 1000);
  TDirRec* folder = Folder("big");
  TDirRec* inner = Folder("inner", folder);
  File("a", 681984000, folder);
  File("b", 5, inner);
  Folder("empty", inner);
  // The total is 681985005, past the first capacity; deleting the folder has to bring the capacity
  // back down, not just the total.
  ASSERT_EQ(project.FCapacity, 4394967296);
  // The root counts too: root, keep, big, inner, a, b and empty.
  ASSERT_EQ(project.NodeCount(), 7u);

  ASSERT_TRUE(project.DeleteNode(folder));
  EXPECT_EQ(project.FTotalSize, 1000);
  EXPECT_EQ(project.FCapacity, 681984000);
  EXPECT_EQ(project.NodeCount(), 2u);
  EXPECT_EQ(ChildNames(project.Root()), Strings{"keep"});
  // With five nodes gone, keep must be at index 1, right after the root, both by its own position
  // and in the list.
  EXPECT_EQ(project.PositionOf(keep), 1u);
  EXPECT_EQ(project.Node(1), keep);
}

TEST_F(ProjectTest, DeletingAMiddleChildKeepsTheChain) {
  File("a");
  TDirRec* b = File("b");
  File("c");
  ASSERT_TRUE(project.DeleteNode(b));
  EXPECT_EQ(ChildNames(project.Root()), (Strings{"a", "c"}));
  // The list closes the gap b leaves, so each node behind it needs its position renumbered; one
  // missed would point to the wrong entry.
  for (std::size_t i = 0; i < project.NodeCount(); ++i) EXPECT_EQ(project.PositionOf(project.Node(i)), i);
}

TEST_F(ProjectTest, RenameSetsBothNames) {
  TDirRec* node = File("old.txt");
  ASSERT_TRUE(project.RenameNode(node, "New name.Txt"));
  EXPECT_EQ(node->IsoName, "NEW NAME.TXT");
  EXPECT_EQ(JolietText(node), "New name.Txt");
  // Both record lengths must follow the new name: 12 characters are 24 bytes in Joliet and 12 in
  // ISO.
  EXPECT_EQ(node->JolietEntry.NameLen, 24);
  EXPECT_EQ(node->IsoEntry.NameLen, 12);
}

}  // namespace
}  // namespace voluminar
