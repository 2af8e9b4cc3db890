/*
 * Checks moving a node to another folder of the tree: which drops CanDropOn allows, and how
 * MoveNode relinks the node and shifts the levels below it. A move takes the node out of its old
 * sibling chain, puts it first in the new one and leaves positions and sizes alone. MoveNode
 * returns no verdict, so a caller asks CanDropOn first.
 */
#include "core/model/tree_moves.h"

#include <gtest/gtest.h>

#include <map>

#include "support/project_fixture.h"

namespace voluminar {
namespace {

using test::ProjectTest;
using Strings = std::vector<std::string>;

// root
// ├── A            (2)
// │   └── B        (3)
// │       └── C    (4)
// │           └── c.txt
// ├── W            (2)
// │   └── w.txt
// └── f.txt
class TreeMovesTest : public ProjectTest {
 public:
  // These are public because the test that forms &TreeMovesTest::A lives in a derived class, which
  // could name a protected member that way only through its own type. The nodes belong to project,
  // so the pointers are of no use after NewProject until SetUp has run again.
  TDirRec* f = nullptr;
  TDirRec* wFile = nullptr;
  TDirRec* W = nullptr;
  TDirRec* A = nullptr;
  TDirRec* B = nullptr;
  TDirRec* C = nullptr;
  TDirRec* cFile = nullptr;

  // The order of the calls shapes the tree: each new folder goes to the front, so adding W before
  // A gives the root chain A, W, f.txt that the tests expect.
  void SetUp() override {
    ProjectTest::SetUp();
    f = File("f.txt", 10);
    W = Folder("W");
    wFile = File("w.txt", 20, W);
    A = Folder("A");
    B = Folder("B", A);
    C = Folder("C", B);
    cFile = File("c.txt", 30, C);
  }
};

// A drop is refused if the target is no folder, is the node itself, is its present parent or lies
// anywhere below it. A folder higher up than the parent is allowed, since the node does change
// places.
TEST_F(TreeMovesTest, CanDropOnRefusesWhatWouldBreakTheTree) {
  struct Case {
    const char* what;
    TDirRec* folder;
    TDirRec* node;
    bool allowed;
  } cases[] = {
      {"the root into a folder", W, project.Root(), false},
      {"the root onto itself", project.Root(), project.Root(), false},
      {"a folder onto itself", A, A, false},
      {"a folder into its own parent", project.Root(), A, false},
      {"a file into its own parent", W, wFile, false},
      {"a folder into its child", B, A, false},
      {"a folder into a folder two below it", C, A, false},
      {"a folder into a file", f, A, false},
      {"a folder into a sibling", W, A, true},
      {"a folder up to the root", project.Root(), B, true},
      {"a deep folder into a folder of another branch", W, C, true},
      {"a file into a folder above its parent", A, cFile, true},
      {"a folder into a folder above its parent", project.Root(), C, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanDropOn(*c.folder, *c.node), c.allowed) << c.what;
  }
}

TEST_F(TreeMovesTest, MovedFolderGoesFirstWithItsSubtreeOneLevelDeeper) {
  // Keyed by node, so the comparison shows that each node kept its own Position, not merely that
  // the same set of numbers is still in use.
  const auto positions = [&] {
    std::map<const TDirRec*, std::size_t> byNode;
    for (const auto& node : project.Nodes()) byNode[node.get()] = node->Position;
    return byNode;
  };
  const auto before = positions();
  const Strings listBefore = ListOrder();
  const int64_t total = project.FTotalSize;

  ASSERT_EQ(A->Level, 2);
  ASSERT_TRUE(CanDropOn(*W, *A));
  MoveNode(*W, *A);

  EXPECT_EQ(ChildNames(project.Root()), (Strings{"W", "f.txt"}));
  EXPECT_EQ(ChildNames(W), (Strings{"A", "w.txt"}));
  EXPECT_EQ(A->Parent, W);
  // A goes from 2 to 3, and that difference of 1 is added to everything below it.
  EXPECT_EQ(A->Level, 3);
  EXPECT_EQ(B->Level, 4);
  EXPECT_EQ(C->Level, 5);
  EXPECT_EQ(cFile->Level, 6);
  EXPECT_EQ(ChildNames(A), Strings{"B"});
  EXPECT_EQ(B->Parent, A);
  // Nothing but links and depths changes.
  EXPECT_EQ(W->Level, 2);
  EXPECT_EQ(wFile->Level, 3);
  EXPECT_EQ(project.FTotalSize, total);
  EXPECT_EQ(ListOrder(), listBefore);
  EXPECT_EQ(positions(), before);
  EXPECT_EQ(JolietText(A), "A");
}

TEST_F(TreeMovesTest, UnlinksFromAnyPlaceOfTheChain) {
  // Root's chain is A, W, f.txt (new folders go first, files last).
  struct Case {
    const char* what;
    // Member pointers, because the tree is rebuilt for each row: plain node pointers stored in the
    // table would refer to the tree before it.
    TDirRec* TreeMovesTest::*node;
    TDirRec* TreeMovesTest::*target;
    Strings rootAfter;
    Strings targetAfter;
  } cases[] = {
      {"first of the chain", &TreeMovesTest::A, &TreeMovesTest::W, {"W", "f.txt"}, {"A", "w.txt"}},
      {"middle of the chain", &TreeMovesTest::W, &TreeMovesTest::A, {"A", "f.txt"}, {"W", "B"}},
      {"last of the chain", &TreeMovesTest::f, &TreeMovesTest::C, {"A", "W"}, {"f.txt", "c.txt"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(project.NewProject(kKindData));
    SetUp();
    // The labels first, middle and last hold only for this order, so a row does not go on without
    // it.
    ASSERT_EQ(ChildNames(project.Root()), (Strings{"A", "W", "f.txt"}));
    TDirRec& node = *(this->*c.node);
    TDirRec& target = *(this->*c.target);
    MoveNode(target, node);
    EXPECT_EQ(ChildNames(project.Root()), c.rootAfter) << c.what;
    EXPECT_EQ(ChildNames(&target), c.targetAfter) << c.what;
    EXPECT_EQ(node.Parent, &target) << c.what;
    EXPECT_EQ(node.Level, target.Level + 1) << c.what;
  }
}

// The shift can be negative: C goes from 4 to 2, so c.txt goes from 5 to 3. B loses its only child
// and must end up with an empty chain.
TEST_F(TreeMovesTest, MovingUpMakesTheSubtreeShallower) {
  MoveNode(*project.Root(), *C);
  EXPECT_EQ(C->Level, 2);
  EXPECT_EQ(cFile->Level, 3);
  EXPECT_EQ(ChildNames(project.Root()), (Strings{"C", "A", "W", "f.txt"}));
  EXPECT_EQ(B->FirstChild, nullptr);
}

TEST_F(TreeMovesTest, FilesAddedAfterAMoveLandAtTheEndOfTheirFolder) {
  // AddFromDisk remembers the node it added last; a move must not leave that hint stale.
  TDirRec* g = File("g.txt", 1);  // now the last of the root
  // The root's last node is now f.txt, and g.txt, though added last, is not the last of W.
  // Appending after g.txt in either folder would give the wrong order.
  MoveNode(*W, *g);               // first of W, in front of w.txt
  File("h.txt", 1, W);
  File("i.txt", 1);
  EXPECT_EQ(ChildNames(W), (Strings{"g.txt", "w.txt", "h.txt"}));
  EXPECT_EQ(ChildNames(project.Root()), (Strings{"A", "W", "f.txt", "i.txt"}));
}

// Recursion would need a stack frame for each of the 100000 levels. The depth also passes the
// range of the 16-bit Level: the deepest node is at 100002, stored as 34466, and the move makes it
// 34467. The cast keeps the expected value in the same width, since before + 1 is an int.
TEST_F(ProjectTest, ShiftLevelWalksAVeryDeepTreeWithoutRecursion) {
  TDirRec* top = Folder("top");
  TDirRec* other = Folder("other");
  TDirRec* deepest = top;
  for (int depth = 0; depth < 100000; ++depth) deepest = Folder("d", deepest);
  const uint16_t before = deepest->Level;
  MoveNode(*other, *top);
  EXPECT_EQ(deepest->Level, static_cast<uint16_t>(before + 1));
  EXPECT_EQ(top->Level, 3);
}

}  // namespace
}  // namespace voluminar
