// A cdrdao track list opens wherever an image is taken: its data track lists and converts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/run_cli.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

using test::RunCli;

// Writes a one-file image with genisoimage, names it in a track list, and gives ls and convert the
// track list instead of the image. xorriso then unpacks the converted image, so the file's bytes
// are checked by a reader other than the one under test.
TEST(TocOpenCliTest, ListsAndConvertsTheDataTrack) {
  test::TempTree temp;
  temp.File("src/a.txt", "hello\n");
  const std::string iso = (temp.Path() / "data.iso").string();
  const auto made = test::RunCommand({"genisoimage", "-quiet", "-J", "-o", iso, (temp.Path() / "src").string()});
  // Exit code 127 is taken as a missing tool and skips the test; any other failure stops it at the
  // next check.
  if (made.exitCode == 127) GTEST_SKIP() << "genisoimage is not installed (scripts/install-deps.sh)";
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  // DATAFILE gives a bare name, which works because disc.toc and data.iso lie in the same folder.
  const std::string toc = temp.File("disc.toc", "CD_ROM\nTRACK MODE1\nDATAFILE \"data.iso\"\n").string();

  const auto listed = RunCli({"ls", toc});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "/a.txt\n");
  const std::string out = (temp.Path() / "out.iso").string();
  const auto converted = RunCli({"convert", toc, out});
  ASSERT_EQ(converted.status, 0) << converted.err;
  test::XorrisoExtract(out, true, temp.Path() / "x");
  EXPECT_EQ(test::ReadFileBytes(temp.Path() / "x" / "a.txt"), "hello\n");
}

}  // namespace
}  // namespace voluminar
