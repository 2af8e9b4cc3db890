// Saving an image other tools made: one warning names every structure of it the saved image
// does not hold, and nothing when it holds all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/project_fixture.h"
#include "support/run_command.h"

namespace voluminar {
namespace {

using test::Box;

struct LossCase {
  const char* label;
  std::vector<std::string> tool;  // the maker and its options; the output and the tree follow
  std::vector<std::string> named;  // parts of the warning; none: no warning
};

void PrintTo(const LossCase& c, std::ostream* out) { *out << c.label; }

class RebuildLossTest : public test::LocalFilesTest, public testing::WithParamInterface<LossCase> {};

TEST_P(RebuildLossTest, TheSaveWarningNamesWhatIsNotKept) {
  const LossCase& c = GetParam();
  // Deeper than 8 levels, so that Rock Ridge images move a folder away; a name longer than
  // ISO 9660 level 2 allows.
  tree.File("tree/a/b/c/d/e/f/g/h/i/deep.txt", "deep\n");
  tree.File("tree/a_rather_long_file_name_beyond_level_two.txt", "long\n");
  const std::string made = (tree.Path() / "made.iso").string();
  std::vector<std::string> argv = c.tool;
  for (const std::string& more : {std::string("-o"), made, (tree.Path() / "tree").string()}) argv.push_back(more);
  const test::CommandResult result = test::RunCommand(argv);
  if (result.exitCode == 127) GTEST_SKIP() << c.tool.front() << " is not installed (scripts/install-deps.sh)";
  ASSERT_EQ(result.exitCode, 0) << result.Describe();

  ASSERT_TRUE(project.OpenImage(made));
  interaction.boxes.clear();
  ASSERT_TRUE(project.SaveImage((tree.Path() / "saved.iso").string()));
  if (c.named.empty()) {
    EXPECT_TRUE(interaction.boxes.empty()) << interaction.boxes.front().text;
    return;
  }
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Warning);
  for (const std::string& part : c.named)
    EXPECT_NE(interaction.boxes[0].text.find(part), std::string::npos) << part << "\n" << interaction.boxes[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Makers, RebuildLossTest,
    testing::Values(
        LossCase{"JolietAndRockRidge", {"genisoimage", "-quiet", "-J", "-R", "-joliet-long"}, {"relocation folder /rr_moved"}},
        LossCase{"Joliet", {"genisoimage", "-quiet", "-J", "-joliet-long"}, {}},
        LossCase{"IsoLevel4",
                 {"genisoimage", "-quiet", "-iso-level", "4"},
                 {"ISO 9660:1999 descriptor and tree", "1 ISO 9660 names are longer than level 2"}},
        LossCase{"AppleHybrid", {"xorriso", "-as", "mkisofs", "-J", "-joliet-long", "-hfsplus"},
                 {"Apple partition map and HFS+ tree", "system area"}}),
    [](const testing::TestParamInfo<LossCase>& tested) { return std::string(tested.param.label); });

}  // namespace
}  // namespace voluminar
