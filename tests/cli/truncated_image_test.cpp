// An image cut short inside a file's data: its tree lists, and convert names the files and
// blocks it does not hold and copies it as short as it is; only with --ignore-errors does it
// rebuild it with zeros in their place.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/run_cli.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

// big.bin is 100 blocks of 2048 bytes, 204800 in all; the cut keeps its first 10 blocks, 20480
// bytes, so 90 are missing.
constexpr std::size_t kBlock = 2048;
constexpr std::size_t kBigBlocks = 100;
constexpr std::size_t kBlocksKept = 10;

TEST(TruncatedImageCliTest, ConvertNamesTheMissingBlocksAndCopiesOrFillsThemWithZeros) {
  test::TempTree temp;
  temp.File("src/small.txt", "small\n");
  temp.File("src/big.bin", std::string(kBigBlocks * kBlock, 'B'));
  const std::string iso = (temp.Path() / "whole.iso").string();
  const auto made = test::RunCommand({"genisoimage", "-quiet", "-J", "-o", iso, (temp.Path() / "src").string()});
  if (made.exitCode == 127) GTEST_SKIP() << "genisoimage is not installed (scripts/install-deps.sh)";
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  std::string image = test::ReadFileBytes(iso);
  // A whole block of 'B' occurs first where big.bin's data starts, as the short names in the
  // directories can't match it. The remainder check below makes the division into a block number
  // exact.
  const std::size_t bigAt = image.find(std::string(kBlock, 'B'));
  ASSERT_NE(bigAt, std::string::npos);
  ASSERT_EQ(bigAt % kBlock, 0u);
  const std::size_t firstLba = bigAt / kBlock;
  const std::string cut = (temp.Path() / "cut.iso").string();
  // The cut keeps everything in front of big.bin's data, the directories included, so ls can still
  // list both files.
  test::WriteFileBytes(cut, image.substr(0, bigAt + kBlocksKept * kBlock));

  const auto listed = RunCli({"ls", cut});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "/big.bin\n/small.txt\n");

  const std::string out = (temp.Path() / "out.iso").string();
  const auto copied = RunCli({"convert", cut, out});
  EXPECT_EQ(copied.status, 0) << copied.err;
  // genisoimage puts small.txt after big.bin: it is cut off whole.
  const std::string named = "/big.bin (LBA " + std::to_string(firstLba + kBlocksKept) + "-" +
                            std::to_string(firstLba + kBigBlocks - 1) + "), /small.txt (LBA " +
                            std::to_string(firstLba + kBigBlocks) + ")";
  // If big.bin began at block 30, the message would name blocks 40-129 for it and block 130 for
  // small.txt.
  EXPECT_NE(copied.err.find("'" + cut + "' ends before the data of 2 files: " + named + "; the copy ends where IN ends"),
            std::string::npos)
      << copied.err;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both images.
  EXPECT_TRUE(test::ReadFileBytes(out) == test::ReadFileBytes(cut));
  // With the short copy gone, the file read below can only come from the second convert.
  fs::remove(out);

  const auto converted = RunCli({"convert", "--ignore-errors", cut, out});
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_NE(converted.err.find("rebuilding the file system: --ignore-errors"), std::string::npos) << converted.err;
  EXPECT_NE(converted.err.find(named + "; the new image holds zeros for the missing bytes"), std::string::npos)
      << converted.err;
  test::XorrisoExtract(out, true, temp.Path() / "xorriso");
  // The file keeps its full length: 20480 bytes of 'B', then 184320 zeros.
  EXPECT_EQ(test::ReadFileBytes(temp.Path() / "xorriso" / "big.bin"),
            std::string(kBlocksKept * kBlock, 'B') + std::string((kBigBlocks - kBlocksKept) * kBlock, '\0'));
  // Six zeros stand for the six bytes of "small\n": the length is still known although none of the
  // data is.
  EXPECT_EQ(test::ReadFileBytes(temp.Path() / "xorriso" / "small.txt"), std::string(6, '\0'));
}

}  // namespace
}  // namespace voluminar
