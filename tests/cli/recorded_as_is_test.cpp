// Images other tools made, read and saved again: Joliet names without the characters Joliet
// forbids, one date for every reader, and link targets byte for byte, as other readers see them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"
#include "support/time_zone.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::RunCommand;
constexpr auto npos = std::string::npos;

// Each test gets its own temporary folder, where it builds a source tree, has another tool make an
// image of it, and compares what the CLI and the other readers show.
class RecordedAsIsTest : public ::testing::Test {
 protected:
  test::TempTree dir;
  // Dates are shown in local time; UTC keeps the expected text one.
  test::TimeZone utc{"UTC"};

  void SetUp() override {
    // GTEST_SKIP in SetUp also keeps the test body from running, so a machine without one of these
    // tools reports a skip and not a failure.
    for (const char* tool : {"genisoimage", "xorriso", "isoinfo", "7z", "bsdtar"})
      if (RunCommand({"which", tool}).exitCode != 0)
        GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
  }

  std::string At(const std::string& relative) const { return (dir.Path() / relative).string(); }

  void SetMtime(const std::string& relative, int64_t seconds) {
    // Both the access and the modification time are set. lutimes changes a link itself, where
    // utimes would change the file it leads to.
    const timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::lutimes(At(relative).c_str(), times), 0) << relative;
  }

  // A failed ASSERT_EQ here returns from this helper only: the failure is recorded, but the
  // calling test goes on.
  void Convert(const std::string& from, const std::string& to) {
    const test::CliResult converted = RunCli({"convert", "--rebuild", At(from), At(to)});
    ASSERT_EQ(converted.status, 0) << converted.err;
  }

  // ASSERT_EQ needs a function returning void, so a failed command is recorded with EXPECT_EQ and
  // its output is still returned. The fixed locale keeps month names in English, as the tests
  // expect them.
  std::string Run(const std::vector<std::string>& argv) {
    const test::CommandResult result = RunCommand(argv, {}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(result.exitCode, 0) << result.Describe();
    return result.out;
  }
};

TEST_F(RecordedAsIsTest, JolietNamesTakeUnderscoresForWhatJolietForbids) {
  // "a;b" would turn into "a_b", which is also there as a name of its own, so the two collide and
  // one needs a number. The name serves as the file's content too.
  for (const char* name : {"semi;colon.txt", "a;1", "what?.txt", "star*.txt", "colon:x", "back\\slash", "a;b", "a_b"})
    dir.File(std::string("src/") + name, name);
  test::XorrisoMkisofs({"-R", "-J"}, At("src"), At("theirs.iso"));
  Convert("theirs.iso", "ours.iso");

  const std::vector<std::string> joliet = {"semi_colon.txt", "a_1", "what_.txt", "star_.txt", "colon_x", "back_slash"};
  const std::string isoinfo = Run({"isoinfo", "-J", "-l", "-i", At("ours.iso")});
  // With norock, xorriso leaves Rock Ridge aside and shows the Joliet names. The setting has to
  // come before -indev, which loads the tree.
  const std::string xorrisoJoliet =
      Run({"xorriso", "-read_fs", "norock", "-indev", At("ours.iso"), "-find", "/", "-exec", "lsdl"});
  const std::string sevenZip = Run({"7z", "l", At("ours.iso")});
  for (const std::string* listing : {&isoinfo, &xorrisoJoliet, &sevenZip}) {
    for (const std::string& name : joliet) EXPECT_NE(listing->find(name), npos) << name << "\n" << *listing;
    // Two names that became one are numbered apart.
    EXPECT_NE(listing->find("a_b~1"), npos) << *listing;
    // The needles carry a neighbouring letter where the bare sign may stand in a listing for other
    // reasons: a lone ":" would match the times of day.
    for (const char* forbidden : {";colon", "a;", "?", "*", ":x", "\\"})
      EXPECT_EQ(listing->find(forbidden), npos) << forbidden << "\n" << *listing;
  }
  // Rock Ridge keeps the names.
  const std::string rockRidge = Run({"xorriso", "-indev", At("ours.iso"), "-find", "/", "-exec", "lsdl"});
  // lsdl puts each path in single quotes, so a needle with both quotes matches the whole name at
  // the root and not a part of a longer one.
  for (const char* name : {"'/semi;colon.txt'", "'/a;1'", "'/what?.txt'", "'/colon:x'", "'/a;b'", "'/a_b'"})
    EXPECT_NE(rockRidge.find(name), npos) << name << "\n" << rockRidge;
}

TEST_F(RecordedAsIsTest, ListingExtractionAndResaveTakeRockRidgesTime) {
  dir.File("src/f2011", "2011");
  dir.File("src/f2040", "2040");
  SetMtime("src/f2011", 1297245600);  // 2011-02-09 10:00:00 UTC
  // This is past 2147483647, the last second a signed 32-bit count can hold, so a time narrowed on
  // the way would come out wrong.
  SetMtime("src/f2040", 2223374400);  // 2040-06-15 12:00:00 UTC
  test::Genisoimage({"-R"}, At("src"), At("theirs.iso"));
  // Images where the record's date says something else than Rock Ridge: 1970-01-02.
  test::PatchBytes(At("theirs.iso"), test::RecordOffset(At("theirs.iso"), "/F2011", false) + 18,
                   std::string("\x46\x01\x02\x00\x00\x00\x00", 7));
  // What genisoimage writes for 2040: the right fields with an offset out of range.
  const uint64_t date2040 = test::RecordOffset(At("theirs.iso"), "/F2040", false) + 18;
  // This checks the test's own input: with other bytes here, f2040 would no longer cover an offset
  // out of range. Years count from 1900, so 0x8c, which is 140, gives 2040.
  ASSERT_EQ(test::ReadFileBytes(At("theirs.iso")).substr(date2040, 7), std::string("\x8c\x06\x0f\x0c\x00\x00\xa0", 7));

  const test::CliResult listed = RunCli({"ls", "-l", At("theirs.iso")});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The patched record says 1970, so 2011 can only have come from the Rock Ridge entry.
  EXPECT_NE(listed.out.find(" 2011-02-09 10:00:00 /f2011\n"), npos) << listed.out;
  EXPECT_NE(listed.out.find(" 2040-06-15 12:00:00 /f2040\n"), npos) << listed.out;

  const test::CliResult extracted = RunCli({"extract", At("theirs.iso"), "-C", At("out")});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  struct stat st {};
  ASSERT_EQ(::stat(At("out/f2011").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1297245600);
  ASSERT_EQ(::stat(At("out/f2040").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 2223374400);

  // The saved image's records carry the same date, for readers that do not look at Rock Ridge.
  Convert("theirs.iso", "ours.iso");
  const std::string records =
      Run({"xorriso", "-read_fs", "norock", "-indev", At("ours.iso"), "-find", "/", "-exec", "lsdl"});
  // The day is padded to two places, hence the two spaces before the 9.
  EXPECT_NE(records.find("Feb  9  2011"), npos) << records;
  EXPECT_EQ(records.find("1970"), npos) << records;
}

TEST_F(RecordedAsIsTest, LinkTargetsComeThroughASaveByteForByte) {
  dir.File("src/file", "file");
  fs::create_symlink(".///file", At("src/dots"));
  // A link's text is stored without being looked up, so no folder "a" has to exist. Rock Ridge
  // keeps a target split into path components, which makes repeated slashes easy to lose when it
  // is joined again.
  fs::create_symlink("a//b", At("src/inside"));
  fs::create_symlink("/tmp/", At("src/slash"));
  struct Case {
    const char* link;
    const char* target;
    bool madeByXorriso;  // xorriso and genisoimage drop a last slash themselves
  };
  const Case cases[] = {
      {"dots", ".///file", true},
      {"inside", "a//b", true},
      {"slash", "/tmp/", false},
  };
  test::XorrisoMkisofs({"-R"}, At("src"), At("theirs.iso"));
  Convert("theirs.iso", "from-theirs.iso");
  // The listings below look for "/dots" and not "/src/dots": the folder's contents belong at the
  // image's root.
  const test::CliResult made = RunCli({"make", "-R", "-o", At("ours.iso"), At("src") + "/"});
  ASSERT_EQ(made.status, 0) << made.err;
  Convert("ours.iso", "from-ours.iso");

  for (const char* image : {"from-theirs.iso", "from-ours.iso"}) {
    const std::string bsdtar = Run({"bsdtar", "-tvf", At(image)});
    const std::string xorriso = Run({"xorriso", "-indev", At(image), "-find", "/", "-exec", "lsdl"});
    const test::CliResult ours = RunCli({"ls", "-l", At(image)});
    for (const Case& c : cases) {
      // The slash was gone before our save began, so this image cannot show whether a save keeps
      // it. Wrapping image in std::string compares the text and not the pointers.
      if (!c.madeByXorriso && std::string(image) == "from-theirs.iso") continue;
      const std::string link = c.link, target = c.target;
      // The line end in each needle makes sure nothing follows the target.
      EXPECT_NE(bsdtar.find(link + " -> " + target + "\n"), npos) << image << "\n" << bsdtar;
      EXPECT_NE(xorriso.find("'/" + link + "' -> '" + target + "'\n"), npos) << image << "\n" << xorriso;
      EXPECT_NE(ours.out.find("/" + link + " -> " + target + "\n"), npos) << image << "\n" << ours.out;
    }
  }
}

}  // namespace
}  // namespace voluminar
