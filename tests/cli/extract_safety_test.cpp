// extract run as a program where it could hurt: over the image it reads, over files that are
// there already, and over many of them with nobody to ask.

#include <gtest/gtest.h>

#include <algorithm>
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

class ExtractSafetyTest : public ::testing::Test {
 protected:
  test::TempTree tree;
  fs::path At(const std::string& relative) const { return tree.Path() / relative; }
  static std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }
};

// The image holds a file of its own name, extracted with --overwrite into its own folder: that
// name then holds the extracted file, as asked, and every other file, before it and after it,
// still comes from the image as it was opened.
TEST_F(ExtractSafetyTest, FileOfTheImagesOwnNameOverTheImage) {
  const struct {
    const char* label;
    std::string image;
    std::vector<std::pair<std::string, std::size_t>> files;  // path in the image, size
  } cases[] = {
      // Nothing is read before the image's name is replaced by an empty file.
      {"empty, first", "a.iso", {{"a.iso", 0}, {"b.txt", 70000}, {"sub/c.txt", 5000}}},
      {"with data, between others", "m.iso", {{"a.txt", 9000}, {"m.iso", 50000}, {"z.txt", 70000}, {"sub/c.txt", 5000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path src = At(std::string(c.label) + "/src"), folder = At(std::string(c.label) + "/here");
    unsigned char seed = 1;
    for (const auto& [path, size] : c.files) {
      std::string bytes(size, '\0');
      for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 2048);
      fs::create_directories((src / path).parent_path());
      test::WriteFileBytes(src / path, bytes);
      ++seed;
    }
    fs::create_directories(folder);
    test::Genisoimage({"-J"}, src, folder / c.image);

    const auto run = RunCli({"extract", (folder / c.image).string(), "-C", folder.string(), "--overwrite"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::CompareFolders(src, folder), "");
  }
}

// Existing files with nobody to ask: one line says how many were kept, whatever their number;
// --skip-existing keeps them as asked, --overwrite replaces them.
TEST_F(ExtractSafetyTest, ManyExistingFilesWithoutATerminal) {
  test::MakeWideTree(At("src"), 2000);
  test::Genisoimage({"-J"}, At("src"), At("wide.iso"));
  const auto first = RunCli({"extract", At("wide.iso").string(), "-C", At("out").string()});
  ASSERT_EQ(first.status, 0) << first.err;
  test::WriteFileBytes(At("out/after.txt"), "changed");

  const struct {
    const char* option;
    int status;
    std::string line;  // "" when nothing is said
    const char* afterTxt;
  } cases[] = {
      {nullptr, 1, "2001 existing files were kept, not overwritten (--overwrite replaces them)", "changed"},
      {"--skip-existing", 0, "2001 existing files were kept", "changed"},
      {"--overwrite", 0, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option ? c.option : "no option");
    std::vector<std::string> arguments{"extract", At("wide.iso").string(), "-C", At("out").string()};
    if (c.option) arguments.emplace_back(c.option);
    const auto run = RunCli(arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_LE(Lines(run.err), 10u) << run.err.substr(0, 2000);
    if (!c.line.empty()) {
      EXPECT_NE(run.err.find(c.line), npos) << run.err.substr(0, 2000);
    }
    EXPECT_EQ(test::ReadFileBytes(At("out/after.txt")), c.afterTxt ? c.afterTxt : test::ReadFileBytes(At("src/after.txt")));
  }
  EXPECT_EQ(test::CompareFolders(At("src"), At("out")), "");
}

TEST_F(ExtractSafetyTest, OverwriteAndSkipExistingExcludeEachOther) {
  const auto run = RunCli({"extract", "x.iso", "-C", At("out").string(), "--overwrite", "--skip-existing"});
  EXPECT_EQ(run.status, 2) << run.err;
}

}  // namespace
}  // namespace voluminar
