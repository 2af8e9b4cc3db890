// The warning make and convert give after a save when names had to be shortened, naming the
// option that keeps them where the command has one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "support/image_fixtures.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using Strings = std::vector<std::string>;
constexpr auto npos = std::string::npos;

class ShortenedNamesTest : public ::testing::Test {
 protected:
  test::TempTree tree;
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }
};

TEST_F(ShortenedNamesTest, MakeSaysHowManyNamesWereCutAndWhatKeepsThem) {
  // 112 + 4 = 116 characters, past the limits of 31, 64 and 110 that the cases use, so the long/
  // folder still gives a warning with --joliet-long.
  const std::string name116 = std::string(112, 'n') + ".txt";
  tree.File("long/" + name116, "l");
  tree.File("long/short name.txt", "s");
  tree.File("two/" + name116, "l");
  // 80 characters is over 64 and under 110, so with the 116-character name beside it the plain
  // Joliet case counts 2 and the message turns to the plural.
  tree.File("two/" + std::string(80, 'm'), "m");
  // 17 characters: too long for 8.3 form but within 31 and 64, so this folder warns only in the
  // ISO 9660 case without a level. b.txt fits 8.3, which keeps that count at 1.
  tree.File("dos/a longer name.txt", "d");
  tree.File("dos/b.txt", "b");
  const struct {
    const char* label;
    Strings options;
    const char* folder;
    std::string warning;  // "" when none
  } cases[] = {
      {"joliet", {}, "long/", "warning: 1 Joliet name was shortened to 64 characters; --joliet-long keeps up to 110\n"},
      {"joliet, two", {}, "two/", "warning: 2 Joliet names were shortened to 64 characters; --joliet-long keeps up to 110\n"},
      {"long joliet", {"--joliet-long"}, "long/", "warning: 1 Joliet name was shortened to 110 characters\n"},
      {"within the joliet limits", {}, "dos/", ""},
      {"udf shows the joliet names", {"--no-joliet", "--udf"}, "long/",
       "warning: 1 Joliet name was shortened to 64 characters; --joliet-long keeps up to 110\n"},
      {"iso 9660 alone", {"--no-joliet"}, "dos/",
       "warning: 1 ISO 9660 name was shortened to 8.3 (DOS) form; --iso-level 2 keeps up to 31 characters\n"},
      {"iso 9660 level 2 alone", {"--no-joliet", "--iso-level", "2"}, "long/",
       "warning: 1 ISO 9660 name was shortened to 31 characters\n"},
      {"iso 9660 level 2 within its limits", {"--no-joliet", "--iso-level", "2"}, "dos/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Strings arguments = {"make", "-o", At("out.iso")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(At(c.folder));
    const auto made = RunCli(arguments);
    ASSERT_EQ(made.status, 0) << made.err;
    // An empty warning needs its own check: a search for "" succeeds at position 0 in any text, so
    // the other branch would pass whatever was printed.
    if (c.warning.empty()) EXPECT_EQ(made.err.find("shortened"), npos) << made.err;
    else EXPECT_NE(made.err.find(c.warning), npos) << made.err;
    // The first and the last occurrence are at the same place only when the word appears once, or
    // not at all, when both searches give npos.
    EXPECT_EQ(made.err.find("shortened"), made.err.rfind("shortened")) << "one line only\n" << made.err;
  }
}

// convert keeps the name levels of the image it reads, so it cuts only names beyond the
// longest levels, and has no option to name.
TEST_F(ShortenedNamesTest, ConvertWarnsOnlyOfNamesBeyondTheLongestLevels) {
  // 36 + 4 = 40 characters: over the 31 of ISO 9660 level 2, under the 64 of plain Joliet.
  tree.File("src/" + std::string(36, 'a') + ".txt", "a");
  // 100 + 4 = 104 characters: over 31 and 64 but under 110. So both names are cut when they come
  // from the level 4 image, and neither when they come from the long Joliet one.
  tree.File("src/" + std::string(100, 'b') + ".txt", "b");
  // ISO 9660:1999 names take no UTF-8 input charset.
  test::Genisoimage({"-input-charset", "iso8859-1", "-iso-level", "4"}, At("src"), At("level4.iso"));
  test::Genisoimage({"-J", "-joliet-long"}, At("src"), At("joliet-long.iso"));
  // At this level genisoimage itself cuts the names to 31 characters, so nothing is left for
  // convert to shorten.
  test::Genisoimage({"-iso-level", "2"}, At("src"), At("level2.iso"));
  const struct {
    const char* image;
    std::string warning;
  } cases[] = {
      {"level4.iso", "warning: 2 ISO 9660 names were shortened to 31 characters\n"},
      {"joliet-long.iso", ""},
      {"level2.iso", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const auto converted = RunCli({"convert", "--rebuild", At(c.image), At("out.iso")});
    ASSERT_EQ(converted.status, 0) << converted.err;
    if (c.warning.empty()) EXPECT_EQ(converted.err.find("shortened"), npos) << converted.err;
    else EXPECT_NE(converted.err.find(c.warning), npos) << converted.err;
  }
}

}  // namespace
}  // namespace voluminar
