// A .cue save through voluminar-cli: the .bin holds the blocks the .iso holds, and the sheet
// is one that libcdio and 7z accept.

#include <gtest/gtest.h>

#include <filesystem>

#include "integration/cli_image.h"
#include "integration/expected_tree.h"
#include "integration/fixture_trees.h"
#include "integration/reader_output.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// The sizes cover an empty file, files shorter than a 2048-byte block, and one of 300 KiB that
// fills exactly 150. Where a name is left empty, ExpectTree derives it from the source path:
// one.dat is ONE.DAT in the ISO tree and stays one.dat in Joliet.
ImageCase CueCase() {
  ImageCase c;
  c.label = "Cue";
  c.paths = {""};
  c.entries = {
      {"docs", kFolder, "", ""},
      {"docs/Read Me.txt", 100, "READ ME.TXT", ""},
      {"data.bin", 300 * 1024, "", ""},
      {"one.dat", 1, "", ""},
      {"zero.dat", 0, "", ""},
  };
  return c;
}

// SetUp only builds the source tree; each test calls MakeCue itself, so that one of them can pin
// the clock first.
class CueImage : public testing::Test {
 protected:
  void SetUp() override { source_ = BuildSourceTree(imageCase_, work_); }

  // Only the sheet is named on the command line; the tests look for the .bin beside it under the
  // same stem. The function returns void because ASSERT_EQ needs that.
  void MakeCue() {
    const CommandResult made = MakeImage(imageCase_, source_, Cue());
    ASSERT_EQ(made.exitCode, 0) << made.Describe();
  }
  fs::path Cue() const { return work_.Path() / "disc.cue"; }
  fs::path Bin() const { return work_.Path() / "disc.bin"; }

  const ImageCase imageCase_ = CueCase();
  TempTree work_;
  fs::path source_;
};

TEST_F(CueImage, BinHoldsTheBlocksOfTheIsoOfTheSameTree) {
  // Saves stamp the clock into the volume dates; a pinned one makes both saves' bytes comparable.
  const ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1734191400");
  const fs::path iso = work_.Path() / "disc.iso";
  const CommandResult made = MakeImage(imageCase_, source_, iso);
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  MakeCue();
  const std::string isoBytes = ReadWholeFile(iso);
  const std::string binBytes = ReadWholeFile(Bin());
  // Blocks 0 to 15 are the system area and 16 is the first volume descriptor, so the comparison
  // has to reach past both.
  ASSERT_GT(isoBytes.size(), 17u * 2048);
  ASSERT_EQ(binBytes.size(), isoBytes.size());
  // Counting up to the first difference gives a failure message with an offset instead of two
  // binary dumps. The equal sizes asserted above keep the index valid in both.
  std::size_t at = 0;
  while (at < isoBytes.size() && isoBytes[at] == binBytes[at]) ++at;
  EXPECT_EQ(at, isoBytes.size()) << "first difference at byte " << at;
}

TEST_F(CueImage, SheetNamesTheBinAndDeclaresOneMode1Track) {
  MakeCue();
  // MODE1/2048 means sectors of user data alone, without sync or error correction bytes, which is
  // why the .bin can equal the .iso.
  EXPECT_EQ(ReadWholeFile(Cue()),
            "FILE \"disc.bin\" BINARY\r\n"
            "REM SESSION 01\r\n"
            "    TRACK 01 MODE1/2048\r\n"
            "        INDEX 01 00:00:00\r\n");

  // cd-info exits 0 even when it rejects a sheet; what it prints tells.
  const CommandResult info =
      RunReader({"cd-info", "--no-header", "--no-device-info", "--cue-file", Cue().string()});
  ASSERT_EQ(info.exitCode, 0) << info.Describe();
  EXPECT_EQ(info.err.find("ERROR"), std::string::npos) << info.Describe();
  EXPECT_NE(info.out.find("Disc mode is listed as: CD-DATA (Mode 1)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("CD-ROM Track List (1 - 1)"), std::string::npos) << info.out;
  // Disc time runs 150 frames ahead of the block number, and 75 frames make a second, so block 0
  // is at 00:02:00.
  EXPECT_NE(info.out.find("  1: 00:02:00  000000 data"), std::string::npos) << info.out;
}

TEST_F(CueImage, SevenZipReadsTheBinAsAnImage) {
  MakeCue();
  const CommandResult listed = RunReader({"7z", "l", "-slt", Bin().string()});
  ASSERT_EQ(listed.exitCode, 0) << listed.Describe();
  EXPECT_NE(listed.out.find("Type = Iso"), std::string::npos) << listed.out;

  const fs::path into = work_.Folder("7z");
  // -y answers any question 7z might ask, so the run does not wait for input.
  const CommandResult done = RunReader({"7z", "x", "-bd", "-y", "-o" + into.string(), Bin().string()});
  ASSERT_EQ(done.exitCode, 0) << done.Describe();
  EXPECT_EQ(CompareExtraction(ExpectTree(imageCase_, NameTree::Joliet, AsWritten, source_), into), "");
}

}  // namespace
}  // namespace voluminar::test
