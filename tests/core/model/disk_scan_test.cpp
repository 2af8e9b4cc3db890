#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>

#include "support/project_fixture.h"
#include "support/temp_tree.h"
#include "support/time_zone.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class DiskScanTest : public test::ProjectTest {
 protected:
  test::TempTree tree;

  TDirRec* AddChosen(const fs::path& path) {
    FileInfo info;
    if (!TCindervale::GetFileInfo(path.string(), info)) return nullptr;
    project.AddFromDisk(project.Root(), path.string(), info.time, info.size, info.isDirectory);
    TDirRec* last = project.Root()->FirstChild;
    while (last && last->NextSibling) last = last->NextSibling;
    return last;
  }
  TDirRec* Child(const TDirRec* folder, const std::string& name) {
    for (TDirRec* c = folder->FirstChild; c; c = c->NextSibling)
      if (JolietText(c) == name) return c;
    return nullptr;
  }
};

TEST_F(DiskScanTest, FolderIsAddedWholeExceptDotFolders) {
  tree.File("src/b.txt", "bb");
  tree.File("src/a.txt", "a");
  tree.File("src/.hidden", "h");
  tree.File("src/.git/config", "x");
  tree.File("src/sub/deeper/z.bin", "zzz");
  tree.Folder("src/empty");
  TDirRec* src = AddChosen(tree.Path() / "src");
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(ChildNames(src), (Strings{".hidden", "a.txt", "b.txt", "empty", "sub"}));
  EXPECT_EQ(src->SourcePath, (tree.Path() / "src").string());
  TDirRec* deeper = Child(Child(src, "sub"), "deeper");
  ASSERT_NE(deeper, nullptr);
  EXPECT_EQ(deeper->Level, 4);
  EXPECT_EQ(ChildNames(deeper), Strings{"z.bin"});
  EXPECT_EQ(project.FTotalSize, 1 + 2 + 1 + 3);
  EXPECT_EQ(project.NodeCount(), 9u);
}

TEST_F(DiskScanTest, LinksAreFollowedUnlessTheyLeadBack) {
  tree.File("outside/target.txt", "12345");
  tree.File("top/real/file", "f");
  fs::create_symlink(tree.Path() / "outside/target.txt", tree.Path() / "top/link.txt");
  fs::create_symlink(tree.Path() / "outside", tree.Path() / "top/linked-folder");
  fs::create_symlink(tree.Path() / "top", tree.Path() / "top/real/loop");
  fs::create_symlink(tree.Path() / "nothing", tree.Path() / "top/dangling");
  TDirRec* top = AddChosen(tree.Path() / "top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(ChildNames(top), (Strings{"link.txt", "linked-folder", "real"}));
  EXPECT_EQ(Child(top, "link.txt")->IsoEntry.DataLength(), 5u);
  EXPECT_EQ(ChildNames(Child(top, "linked-folder")), Strings{"target.txt"});
  EXPECT_EQ(ChildNames(Child(top, "real")), Strings{"file"});
}

TEST_F(DiskScanTest, SpecialFilesAreLeftOut) {
  tree.File("box/plain", "p");
  ASSERT_EQ(mkfifo((tree.Path() / "box/pipe").c_str(), 0600), 0);
  TDirRec* box = AddChosen(tree.Path() / "box");
  EXPECT_EQ(ChildNames(box), Strings{"plain"});
}

// A folder that cannot be opened (unreadable, or gone since it was chosen) is added empty.
TEST_F(DiskScanTest, FolderThatCannotBeOpenedCountsAsEmpty) {
  project.AddFromDisk(project.Root(), (tree.Path() / "gone").string(), CalendarTime{}, 0, true);
  const TDirRec* gone = project.Root()->FirstChild;
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(IsDirectory(*gone));
  EXPECT_EQ(gone->FirstChild, nullptr);
}

TEST_F(DiskScanTest, DatesAreUtcFieldsWithOffsetZeroForChosenAndScannedEntries) {
  test::TimeZone zone("CET-1");
  const auto file = tree.File("dated/inner.txt", "x");
  const timespec times[2] = {{1734191400, 0}, {1734191400, 0}};  // 2024-12-14 15:50:00 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, file.parent_path().c_str(), times, 0), 0);
  TDirRec* dated = AddChosen(file.parent_path());
  const uint8_t expected[7] = {124, 12, 14, 15, 50, 0, 0};
  EXPECT_EQ(0, std::memcmp(dated->IsoEntry.RecDate, expected, 7));
  EXPECT_EQ(0, std::memcmp(dated->FirstChild->IsoEntry.RecDate, expected, 7));
  EXPECT_EQ(0, std::memcmp(dated->FirstChild->JolietEntry.RecDate, expected, 7));
}

TEST(GetFileInfo, TellsFilesFoldersAndMissingPaths) {
  test::TempTree tree;
  const auto file = tree.FileOfSize("f.bin", 2049);
  FileInfo info;
  ASSERT_TRUE(TCindervale::GetFileInfo(file.string(), info));
  EXPECT_FALSE(info.isDirectory);
  EXPECT_EQ(info.size, 2049u);
  ASSERT_TRUE(TCindervale::GetFileInfo(tree.Path().string(), info));
  EXPECT_TRUE(info.isDirectory);
  EXPECT_FALSE(TCindervale::GetFileInfo((tree.Path() / "missing").string(), info));
  EXPECT_FALSE(TCindervale::GetFileInfo("/", info));
}

}  // namespace
}  // namespace voluminar
