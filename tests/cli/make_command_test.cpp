// make's options and paths turned into a project, without writing an image.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/make_command.h"
#include "support/project_fixture.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

using cli::MakeOptions;
using Strings = std::vector<std::string>;

// Checks how command-line choices reach a project in memory: ApplyMakeOptions carries over texts,
// name levels and file systems, and AddMakePaths turns disk paths into entries of the tree. Both
// work on the fixture's one project, and what they tell the user collects in interaction.boxes, so
// a test checks the resulting state and the messages together. A test that loops over cases has to
// clear the boxes itself between rounds.
class MakeCommandTest : public test::ProjectTest {
 protected:
  test::TempTree tree;
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }

  bool Add(const Strings& paths) { return cli::AddMakePaths(project, paths); }
  // Looks at direct children only and compares the Joliet name exactly, case included. It returns
  // null when nothing matches, so the tests pass names they have just expected in the root's list.
  TDirRec* Child(const TDirRec* folder, const std::string& name) {
    for (TDirRec* c = folder->FirstChild; c; c = c->NextSibling)
      if (JolietText(c) == name) return c;
    return nullptr;
  }
};

TEST_F(MakeCommandTest, OnlyTheTextsGivenChangeAndTheOptionsSetTheLevels) {
  const VolumeProperties defaults = project.ReadVolumeProperties();
  MakeOptions options;
  options.texts[kVolumeId] = "DISC";
  options.texts[kPreparerId] = "me";
  options.texts[kCopyrightFileId] = "";
  // The option counts from 1 and the stored level from 0: 2 here reads back as FIsoNameLevel 1,
  // and the untouched option further down gives 0.
  options.isoLevel = 2;
  options.jolietLong = true;
  cli::ApplyMakeOptions(project, options);

  VolumeProperties expected = defaults;
  expected.texts[kVolumeId] = "DISC";
  expected.texts[kPreparerId] = "me";
  const VolumeProperties applied = project.ReadVolumeProperties();
  EXPECT_EQ(applied.texts, expected.texts);
  // A literal value, so that the comparison with the defaults cannot pass merely because both
  // sides lost their texts.
  EXPECT_EQ(applied.texts[kPublisherId], "Your Company");
  EXPECT_EQ(project.FIsoNameLevel, 1);
  EXPECT_EQ(project.FJolietNameLevel, 1);
  EXPECT_EQ(project.FFileSystems, kFsIso9660 | kFsJoliet);
  // The Joliet descriptor follows, as the Properties dialog makes it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(project.FSvd.data() + 40), 10), std::string("\0D\0I\0S\0C\0\0", 10));
  EXPECT_TRUE(interaction.boxes.empty());

  // Second call on the same project: levels and file systems are set anew from the options each
  // time, while texts that are not given keep what the first call stored.
  MakeOptions plain;
  plain.joliet = false;
  cli::ApplyMakeOptions(project, plain);
  EXPECT_EQ(project.FIsoNameLevel, 0);
  EXPECT_EQ(project.FJolietNameLevel, 0);
  EXPECT_EQ(project.FFileSystems, kFsIso9660);
  EXPECT_EQ(project.ReadVolumeProperties().texts, expected.texts);
}

TEST_F(MakeCommandTest, TextLongerThanItsFieldIsCutWithAWarning) {
  struct Case {
    VolumeText field;
    std::string text;
    bool joliet;
    std::string warning;  // empty: none
  };
  // Twenty characters pass Joliet's 16 but fit the 32 bytes of ISO 9660, so only Joliet cuts them;
  // forty are too long for both.
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  const std::string forty = twenty + twenty;
  const Case cases[] = {
      {kVolumeId, "SHORT", true, ""},
      {kVolumeId, twenty, true, "--volume-id is longer than its field: Joliet keeps \"ABCDEFGHIJKLMNOP\" (16 characters)"},
      {kVolumeId, twenty, false, ""},
      {kVolumeId, forty, true,
       "--volume-id is longer than its field: ISO 9660 keeps \"" + forty.substr(0, 32) +
           "\" (32 bytes), Joliet keeps \"ABCDEFGHIJKLMNOP\" (16 characters)"},
      // The pair that would take the 16th and 17th units stays out whole.
      {kVolumeId, "ABCDEFGHIJKLMNO\xF0\x9F\x98\x80", true,
       "--volume-id is longer than its field: Joliet keeps \"ABCDEFGHIJKLMNO\" (16 characters)"},
      {kSystemId, forty, true, "--system-id is longer than its field: ISO 9660 keeps \"" + forty.substr(0, 32) + "\" (32 bytes)"},
      {kAbstractFileId, "\xC3\xA9" + forty, false,
       "--abstract-file is longer than its field: ISO 9660 keeps \"\xC3\xA9" + forty.substr(0, 35) + "\" (37 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    interaction.boxes.clear();
    MakeOptions options;
    options.texts[c.field] = c.text;
    options.joliet = c.joliet;
    cli::ApplyMakeOptions(project, options);
    if (c.warning.empty()) {
      EXPECT_TRUE(interaction.boxes.empty());
    } else {
      // Comparing the whole list also proves that a text cut in both file systems gives one
      // warning, not two.
      EXPECT_EQ(interaction.boxes, (std::vector<test::Box>{{test::Box::Kind::Warning, c.warning}}));
    }
  }
}

TEST_F(MakeCommandTest, PathsLandInTheRootInOrderAndATrailingSlashAddsWhatAFolderHolds) {
  tree.File("docs/b.txt", "b");
  tree.File("docs/a.txt", "a");
  tree.File("notes.txt", "n");
  tree.File("pics/x.png", "x");
  tree.File("pics/y.png", "y");
  // A folder whose name starts with a dot is left out when pics/ is expanded: .thumbs is missing
  // from the names expected below.
  tree.File("pics/.thumbs/t.png", "t");
  tree.File("pics/sub/z.png", "z");

  // Arguments keep their order, so what pics/ holds comes before docs, while the names inside one
  // folder come sorted.
  ASSERT_TRUE(Add({At("pics/"), At("docs"), At("notes.txt")}));
  EXPECT_EQ(ChildNames(project.Root()), (Strings{"sub", "x.png", "y.png", "docs", "notes.txt"}));
  EXPECT_EQ(ChildNames(Child(project.Root(), "docs")), (Strings{"a.txt", "b.txt"}));
  EXPECT_EQ(ChildNames(Child(project.Root(), "sub")), Strings{"z.png"});
  EXPECT_TRUE(interaction.boxes.empty());
}

// The last component is ".." or "." here, which is no usable name: docs/sub/.. has to become docs,
// and docs/sub/. has to become sub. The root's sub does not clash with the one inside docs, as
// they have different parents.
TEST_F(MakeCommandTest, DotPathsAddTheFolderUnderItsOwnName) {
  tree.File("docs/sub/a.txt", "a");
  ASSERT_TRUE(Add({At("docs/sub/..")}));
  ASSERT_TRUE(Add({At("docs/sub/.")}));
  EXPECT_EQ(ChildNames(project.Root()), (Strings{"docs", "sub"}));
  EXPECT_EQ(Child(project.Root(), "docs")->SourcePath, At("docs"));
}

// Names clash regardless of case: x is in first and stays, and the message names the newcomer X.
// From d/, y is refused but z still goes in, and the call returns false all the same.
TEST_F(MakeCommandTest, EveryClashIsReportedAndTheOtherPathsAreStillAdded) {
  tree.File("a/x", "1");
  tree.File("b/X", "2");
  tree.File("c/y", "3");
  tree.File("d/y", "4");
  tree.File("d/z", "5");
  EXPECT_FALSE(Add({At("a/x"), At("b/X"), At("c/y"), At("d/")}));
  EXPECT_EQ(interaction.Texts(), (Strings{"File Name 'X' already exists.", "File Name 'y' already exists."}));
  EXPECT_EQ(ChildNames(project.Root()), (Strings{"x", "y", "z"}));
}

TEST_F(MakeCommandTest, PathsThatCannotBeAddedSayWhy) {
  tree.File("plain.txt", "p");
  tree.File("kept.txt", "k");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {At("gone.txt"), "cannot add '" + At("gone.txt") + "': No such file or directory"},
      {At("gone/"), "cannot add the contents of '" + At("gone/") + "': No such file or directory"},
      {At("plain.txt/"), "cannot add the contents of '" + At("plain.txt/") + "': Not a directory"},
      {"/", "cannot add the contents of '/': the root of the file system cannot be added"},
      {"", "cannot add '': the path is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // An empty root for each case; otherwise kept.txt from the round before would clash and add a
    // second box.
    ASSERT_TRUE(project.NewProject(kKindData));
    interaction.boxes.clear();
    // The bad path goes first, so kept.txt gets in only if adding continues after the error.
    EXPECT_FALSE(Add({c.path, At("kept.txt")}));
    EXPECT_EQ(interaction.boxes, (std::vector<test::Box>{{test::Box::Kind::Error, c.message}}));
    EXPECT_EQ(ChildNames(project.Root()), Strings{"kept.txt"});
  }
}

}  // namespace
}  // namespace voluminar
