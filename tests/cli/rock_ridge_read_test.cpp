// info, ls -l and extract on images with Rock Ridge, made by other tools in the test.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/image_fixtures.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
constexpr auto npos = std::string::npos;

class CliRockRidgeTest : public ::testing::Test {
 protected:
  test::TempTree tree;

  // The modes are set with chmod because those of new files and folders depend on the umask. The
  // link is relative and leads to the long name, so its target is long as well.
  void SetUp() override {
    // The name has 73 letters, more than the 64 Joliet allows, so a listing that shows it whole
    // took it from Rock Ridge.
    tree.File("src/lib/library-with-a-name-longer-than-sixty-four-letters-as-joliet-would-cut.so", "lib");
    tree.File("src/tool", "#!/bin/sh\n");
    ::chmod(At("src/tool").c_str(), 0750);
    ::chmod(At("src/lib").c_str(), 0755);
    fs::create_symlink("lib/library-with-a-name-longer-than-sixty-four-letters-as-joliet-would-cut.so",
                       At("src/current"));
  }
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }
};

TEST_F(CliRockRidgeTest, InfoNamesRockRidgeOnlyWhenTheImageHasIt) {
  struct Case {
    void (*tool)(const std::vector<std::string>&, const fs::path&, const fs::path&);
    std::vector<std::string> options;
    // The line end matters: "ISO 9660" alone would also match an image that names more file
    // systems after it.
    std::string fileSystems;
  };
  // xorriso writes Rock Ridge whatever it is told; genisoimage only with -R.
  const std::vector<Case> cases = {
      {test::XorrisoMkisofs, {"-R", "-J"}, "File systems:    ISO 9660, Rock Ridge, Joliet"},
      {test::XorrisoMkisofs, {"-R"}, "File systems:    ISO 9660, Rock Ridge\n"},
      {test::Genisoimage, {"-J"}, "File systems:    ISO 9660, Joliet\n"},
      {test::Genisoimage, {}, "File systems:    ISO 9660\n"},
  };
  for (const Case& c : cases) {
    // Every case writes the same made.iso, so info has to run before the next case replaces it.
    c.tool(c.options, At("src"), At("made.iso"));
    const test::CliResult info = RunCli({"info", At("made.iso")});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(c.fileSystems), npos) << c.options.size() << "\n" << info.out;
  }
}

TEST_F(CliRockRidgeTest, LongListingShowsModesNamesAndLinkTargets) {
  // The image holds a Rock Ridge and a Joliet tree, and the full names below show that ls takes
  // the first.
  test::Genisoimage({"-R", "-J"}, At("src"), At("made.iso"));
  const test::CliResult ls = RunCli({"ls", "-l", At("made.iso")});
  ASSERT_EQ(ls.status, 0) << ls.err;
  // The two modes come from SetUp: 0755 on the folder lib and 0750 on tool.
  for (const std::string& expected :
       {std::string("drwxr-xr-x "), std::string("-rwxr-x--- "),
        std::string(" /lib/library-with-a-name-longer-than-sixty-four-letters-as-joliet-would-cut.so\n"),
        std::string(" /current -> lib/library-with-a-name-longer-than-sixty-four-letters-as-joliet-would-cut.so\n")})
    EXPECT_NE(ls.out.find(expected), npos) << expected << "\n" << ls.out;
  EXPECT_NE(ls.out.find("lrwxrwxrwx "), npos) << ls.out;
}

TEST_F(CliRockRidgeTest, ExtractWritesLinksAsLinks) {
  test::XorrisoMkisofs({"-R"}, At("src"), At("made.iso"));
  const test::CliResult extract = RunCli({"extract", At("made.iso"), "-C", At("out")});
  ASSERT_EQ(extract.status, 0) << extract.err;
  // read_symlink throws when the path is not a link, so a copy of the file in its place fails the
  // test too.
  EXPECT_EQ(fs::read_symlink(At("out/current")).string(),
            "lib/library-with-a-name-longer-than-sixty-four-letters-as-joliet-would-cut.so");
  EXPECT_EQ(fs::status(At("out/tool")).permissions(), fs::perms(0750));
}

}  // namespace
}  // namespace voluminar
