// A UDF-only image from the command line: ls lists its UDF tree, extract copies every byte,
// and convert saves it as our image, which xorriso then reads.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "cli/run_cli.h"
#include "support/image_fixtures.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

TEST(UdfOnlyCliTest, ListsExtractsAndConverts) {
  test::TempTree temp;
  const fs::path src = temp.Path() / "src";
  temp.File("src/a.txt", "hello\n");
  temp.FileOfSize("src/Sub/b.bin", 100000);
  temp.File("src/Sub/Deeper/c.txt", "deep\n");
  const std::string made = (temp.Path() / "made.iso").string();
  ASSERT_EQ(RunCli({"make", "--udf", "-o", made, (src / "a.txt").string(), (src / "Sub").string()}).status, 0);
  // The ISO 9660 descriptors blanked, the UDF recognition sequence moved to block 16.
  std::string image = test::ReadFileBytes(made);
  std::size_t block = 16;
  while (image.compare(block * 2048 + 1, 5, "CD001") == 0) std::memset(image.data() + 2048 * block++, 0, 2048);
  const std::string sequence = image.substr(block * 2048, 3 * 2048);
  std::memset(image.data() + block * 2048, 0, 3 * 2048);
  image.replace(16 * 2048, 3 * 2048, sequence);
  const std::string udf = (temp.Path() / "udf.iso").string();
  test::WriteFileBytes(udf, image);

  const auto listed = RunCli({"ls", udf});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // In the order of the folders' file identifiers, as the image has them.
  EXPECT_EQ(listed.out, "/a.txt\n/Sub\n/Sub/Deeper\n/Sub/Deeper/c.txt\n/Sub/b.bin\n");

  const auto extracted = RunCli({"extract", udf, "--directory", (temp.Path() / "out").string()});
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(test::CompareFolders(src, temp.Path() / "out"), "");

  const std::string converted = (temp.Path() / "converted.iso").string();
  const auto convert = RunCli({"convert", "--rebuild", udf, converted});
  ASSERT_EQ(convert.status, 0) << convert.err;
  test::XorrisoExtract(converted, true, temp.Path() / "xorriso");
  EXPECT_EQ(test::CompareFolders(src, temp.Path() / "xorriso"), "");
}

}  // namespace
}  // namespace voluminar
