/*
 * Checks the order in which ShowPreparing lists a project's folders and files. Each test builds a
 * small tree, calls ShowPreparing and only then reads the list, by name or by index. Folders must
 * come before files, and neighbours must agree with CompareNodes.
 */
#include <gtest/gtest.h>

#include "support/project_fixture.h"

namespace voluminar {
namespace {

using test::ProjectTest;
using Strings = std::vector<std::string>;

TEST_F(ProjectTest, WriteOrderOfTheSmallExample) {
  TDirRec* b = Folder("B");
  TDirRec* a = Folder("a");
  Folder("c", a);
  File("z.txt");
  File("x.txt", 1, a);
  (void)b;
  project.ShowPreparing();
  // Folders go level by level, ignoring case, so c follows B. Among files the parent counts before
  // the name: z.txt lies in the root and precedes x.txt, which lies in a.
  EXPECT_EQ(ListOrder(), (Strings{"/", "a", "B", "c", "z.txt", "x.txt"}));
  EXPECT_EQ(interaction.progressTexts,
            (Strings{"Preparing data for CDFS file system ... 25%", "Preparing data for CDFS file system ... 50%",
                     "Preparing data for CDFS file system ... 75%", "Preparing data for CDFS file system ... 100%"}));
  for (std::size_t i = 0; i < project.NodeCount(); ++i) EXPECT_EQ(project.PositionOf(project.Node(i)), i);
  // The child chains are not reordered.
  EXPECT_EQ(ChildNames(project.Root()), (Strings{"a", "B", "z.txt"}));
}

TEST_F(ProjectTest, NamesEqualButForCaseKeepChainOrder) {
  File("b.TXT");
  File("B.txt");
  File("A.txt");
  TDirRec* second = project.Root()->FirstChild->NextSibling;
  // The comparison calls these two equal, so only a sort that keeps ties in their existing order
  // gives the result below.
  EXPECT_EQ(project.CompareNodes(*project.Root()->FirstChild, *second), 0);
  project.ShowPreparing();
  EXPECT_EQ(ListOrder(), (Strings{"/", "A.txt", "b.TXT", "B.txt"}));
}

// Deep trees settle too: every neighbour pair is in CompareNodes order once sorted.
TEST_F(ProjectTest, DeepTreeIsOrderedAtEveryDepth) {
  // Each round fills the newest X folder with three files and two folders, then descends into the
  // new X.
  std::vector<TDirRec*> chain{project.Root()};
  for (int depth = 0; depth < 12; ++depth) {
    TDirRec* parent = chain.back();
    for (const char* name : {"zeta", "Alpha", "mid"}) File(std::string(name) + ".f", 1, parent);
    Folder("y" + std::to_string(depth), parent);
    chain.push_back(Folder("X" + std::to_string(depth), parent));
  }
  project.ShowPreparing();
  ASSERT_EQ(project.Node(0), project.Root());
  for (std::size_t i = 1; i < project.NodeCount(); ++i)
    EXPECT_LE(project.CompareNodes(*project.Node(i - 1), *project.Node(i)), 0) << "at " << i;
  std::size_t directories = 0;
  while (directories < project.NodeCount() && IsDirectory(*project.Node(directories))) ++directories;
  for (std::size_t i = directories; i < project.NodeCount(); ++i) EXPECT_FALSE(IsDirectory(*project.Node(i)));
  // The root plus two folders in each of 12 rounds makes 25.
  EXPECT_EQ(directories, 1u + 12 * 2);
}

}  // namespace
}  // namespace voluminar
