/*
 * Adds real folders from a temporary tree to a project and checks the nodes that come out: which
 * entries are kept, their order, sizes and dates. Most tests build files, links or permissions on
 * disk, pass one path through `AddChosen`, and then walk the siblings and children below the
 * project's root. Folders that cannot be read go in empty and gather in `FUnreadableFolders`,
 * which `WarnOfUnreadableFolders` later turns into a single message and clears. The text of that
 * warning and `GetFileInfo` are also tested on their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <filesystem>

#include "core/model/unreadable_folders.h"
#include "support/deep_chain.h"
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

  // Adds a path to the root and returns its node, or null if the path cannot be looked up. The
  // node is taken to be the root's last child, which holds as each test adds only one path.
  TDirRec* AddChosen(const fs::path& path) {
    FileInfo info;
    if (!TCindervale::GetFileInfo(path.string(), info)) return nullptr;
    project.AddFromDisk(project.Root(), path.string(), info.time, info.size, info.isDirectory);
    TDirRec* last = project.Root()->FirstChild;
    while (last && last->NextSibling) last = last->NextSibling;
    return last;
  }
  // Finds a direct child by its Joliet name, or returns null. The folder itself must not be null,
  // so a nested call relies on the inner one finding its folder.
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
  // The dot rule is for folders only: .git is gone, but the file .hidden stays. The children come
  // out sorted, not in the order they were made.
  EXPECT_EQ(ChildNames(src), (Strings{".hidden", "a.txt", "b.txt", "empty", "sub"}));
  EXPECT_EQ(src->SourcePath, (tree.Path() / "src").string());
  TDirRec* deeper = Child(Child(src, "sub"), "deeper");
  ASSERT_NE(deeper, nullptr);
  // The root is level 1, so src is 2, sub 3 and deeper 4.
  EXPECT_EQ(deeper->Level, 4);
  EXPECT_EQ(ChildNames(deeper), Strings{"z.bin"});
  // The sizes of a.txt, b.txt, .hidden and z.bin; the byte in .git/config does not count.
  EXPECT_EQ(project.FTotalSize, 1 + 2 + 1 + 3);
  // The root counts too: root, src, its five children, deeper and z.bin.
  EXPECT_EQ(project.NodeCount(), 9u);
}

TEST_F(DiskScanTest, LinksAreFollowedUnlessTheyLeadBack) {
  tree.File("outside/target.txt", "12345");
  tree.File("top/real/file", "f");
  fs::create_symlink(tree.Path() / "outside/target.txt", tree.Path() / "top/link.txt");
  fs::create_symlink(tree.Path() / "outside", tree.Path() / "top/linked-folder");
  // Points at a folder above itself; following it would make the scan go round without end.
  fs::create_symlink(tree.Path() / "top", tree.Path() / "top/real/loop");
  fs::create_symlink(tree.Path() / "nothing", tree.Path() / "top/dangling");
  TDirRec* top = AddChosen(tree.Path() / "top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(ChildNames(top), (Strings{"link.txt", "linked-folder", "real"}));
  // The length is that of the link's target, "12345", not of the link.
  EXPECT_EQ(Child(top, "link.txt")->IsoEntry.DataLength(), 5u);
  EXPECT_EQ(ChildNames(Child(top, "linked-folder")), Strings{"target.txt"});
  EXPECT_EQ(ChildNames(Child(top, "real")), Strings{"file"});
}

TEST_F(DiskScanTest, SpecialFilesAreLeftOut) {
  tree.File("box/plain", "p");
  // A pipe has no contents to copy, and opening one to read can block until a writer appears.
  ASSERT_EQ(mkfifo((tree.Path() / "box/pipe").c_str(), 0600), 0);
  TDirRec* box = AddChosen(tree.Path() / "box");
  EXPECT_EQ(ChildNames(box), Strings{"plain"});
}

// A folder that cannot be opened (unreadable, or gone since it was chosen) is added empty,
// and the project remembers it so that the person can be told.
TEST_F(DiskScanTest, FolderThatCannotBeOpenedCountsAsEmpty) {
  const std::string gonePath = (tree.Path() / "gone").string();
  // Called directly, because `AddChosen` would stop at `GetFileInfo`, which fails for a missing
  // path.
  project.AddFromDisk(project.Root(), gonePath, CalendarTime{}, 0, true);
  const TDirRec* gone = project.Root()->FirstChild;
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(IsDirectory(*gone));
  EXPECT_EQ(gone->FirstChild, nullptr);
  EXPECT_EQ(project.FUnreadableFolders, Strings{gonePath});
}

// The first folder whose path is too long goes in empty, and is remembered.
TEST_F(DiskScanTest, FolderBeyondPathMaxIsRememberedOnce) {
  const test::DeepChain chain(tree.Folder("deep"));
  ASSERT_TRUE(chain.Made());
  AddChosen(tree.Path() / "deep");
  ASSERT_EQ(project.FUnreadableFolders.size(), 1u);
  const std::string& unread = project.FUnreadableFolders.front();
  EXPECT_GE(unread.size(), std::size_t{PATH_MAX});
  EXPECT_LT(unread.size() - unread.find_last_of('/'), 220u) << "one level beyond, not deeper";
  // The file at the end of the chain must not turn up, since the scan stopped above it.
  for (const auto& node : project.Nodes()) EXPECT_NE(JolietText(node.get()), "leaf.txt");
}

TEST_F(DiskScanTest, FolderWithoutPermissionIsRememberedOnce) {
  if (geteuid() == 0) GTEST_SKIP() << "root lists folders without permission";
  tree.File("locked/a/inside.txt", "x");
  tree.File("locked/b.txt", "x");
  const fs::path locked = tree.Path() / "locked" / "a";
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  TDirRec* added = AddChosen(tree.Path() / "locked");
  // Permission is given back before the checks, so that the temporary tree can be removed even if
  // one fails.
  chmod(locked.c_str(), 0700);
  EXPECT_EQ(ChildNames(added), (Strings{"a", "b.txt"}));
  EXPECT_EQ(ChildNames(Child(added, "a")), Strings{});
  EXPECT_EQ(project.FUnreadableFolders, Strings{locked.string()});
}

TEST(UnreadableFoldersWarning, NamesTheFirstTenAndCountsTheRest) {
  Strings twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back("/home/me/f" + std::to_string(i));
  // Ten folders are named and the other 12 - 10 = 2 only counted. Lines are parted by a carriage
  // return.
  std::string tenNamed = "12 folders could not be read; they are empty in the image:";
  for (int i = 1; i <= 10; ++i) tenNamed += "\r  /home/me/f" + std::to_string(i);
  // The path has 202 characters. It is shortened to its first 60, three dots and its last
  // component, so the folder's own name stays whole.
  const std::string longPath = "/" + std::string(100, 'a') + "/" + std::string(100, 'b');
  const struct {
    Strings folders;
    std::string warning;
  } cases[] = {
      {{}, ""},
      {{"/home/me/locked"}, "A folder could not be read; it is empty in the image:\r  /home/me/locked"},
      {{"/a", "/b"}, "2 folders could not be read; they are empty in the image:\r  /a\r  /b"},
      {twelve, tenNamed + "\rand 2 more"},
      {{longPath}, "A folder could not be read; it is empty in the image:\r  " + longPath.substr(0, 60) + "..." +
                       std::string(100, 'b')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    EXPECT_EQ(UnreadableFoldersWarning(c.folders), c.warning);
  }
}

TEST_F(DiskScanTest, TheWarningIsShownOnceAndTheListEmptied) {
  project.FUnreadableFolders = {"/x", "/y"};
  // Returns how many folders it warned of; the second call finds the list empty, returns 0 and
  // shows no box.
  EXPECT_EQ(WarnOfUnreadableFolders(project), 2u);
  EXPECT_EQ(WarnOfUnreadableFolders(project), 0u);
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, test::Box::Kind::Warning);
  EXPECT_TRUE(project.FUnreadableFolders.empty());
}

TEST_F(DiskScanTest, DatesAreUtcFieldsWithOffsetZeroForChosenAndScannedEntries) {
  // One hour ahead of UTC, so a date taken in local time would show hour 16 where 15 is expected.
  test::TimeZone zone("CET-1");
  const auto file = tree.File("dated/inner.txt", "x");
  const timespec times[2] = {{1734191400, 0}, {1734191400, 0}};  // 2024-12-14 15:50:00 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // The folder's time is set after the file exists, because creating an entry updates it.
  ASSERT_EQ(utimensat(AT_FDCWD, file.parent_path().c_str(), times, 0), 0);
  TDirRec* dated = AddChosen(file.parent_path());
  // The year counts from 1900, so 2024 is 124; the last byte is the offset from UTC.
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
  // One byte more than a 2048-byte sector, so a size rounded to sectors would be noticed.
  EXPECT_EQ(info.size, 2049u);
  ASSERT_TRUE(TCindervale::GetFileInfo(tree.Path().string(), info));
  EXPECT_TRUE(info.isDirectory);
  EXPECT_FALSE(TCindervale::GetFileInfo((tree.Path() / "missing").string(), info));
  // The file system's root exists but is refused like a missing path.
  EXPECT_FALSE(TCindervale::GetFileInfo("/", info));
}

}  // namespace
}  // namespace voluminar
