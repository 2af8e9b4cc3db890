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

// Content no two files of a case share.
std::string Pattern(std::size_t size, unsigned char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 2048);
  return bytes;
}

// The image holds files named like its own files, extracted with --overwrite into its own
// folder: each such name is refused with a message, the image stays as it was, every other
// file still comes out, and the status says not everything did.
TEST_F(ExtractSafetyTest, NamesOfTheImagesOwnFilesAreNeverWrittenOver) {
  const struct {
    const char* label;
    std::string image;   // opened by this name
    std::string made;    // written by make or genisoimage under this name (a link leads to it)
    std::vector<std::string> imageFiles;
    std::vector<std::pair<std::string, std::size_t>> files;  // path in the image, size
    std::vector<std::string> refused;
  } cases[] = {
      // Nothing is read before the image's name would be replaced by an empty file.
      {"empty, first", "a.iso", "a.iso", {"a.iso"}, {{"a.iso", 0}, {"b.txt", 70000}, {"sub/c.txt", 5000}}, {"a.iso"}},
      {"with data, between others", "m.iso", "m.iso", {"m.iso"},
       {{"a.txt", 9000}, {"m.iso", 50000}, {"z.txt", 70000}, {"sub/c.txt", 5000}}, {"m.iso"}},
      {"sheet and data file", "d.cue", "d.cue", {"d.cue", "d.bin"}, {{"d.bin", 3000}, {"d.cue", 100}, {"e.txt", 10}},
       {"d.bin", "d.cue"}},
      {"opened through a link", "l.iso", "real.iso", {"real.iso"}, {{"l.iso", 10}, {"real.iso", 20}, {"z.txt", 5}},
       {"l.iso", "real.iso"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path src = At(std::string(c.label) + "/src"), folder = At(std::string(c.label) + "/here");
    unsigned char seed = 1;
    for (const auto& [path, size] : c.files) {
      fs::create_directories((src / path).parent_path());
      test::WriteFileBytes(src / path, Pattern(size, seed++));
    }
    fs::create_directories(folder);
    if (c.made.ends_with(".iso")) {
      test::Genisoimage({"-J"}, src, folder / c.made);
    } else {
      const auto made = RunCli({"make", "-o", (folder / c.made).string(), src.string() + "/"});
      ASSERT_EQ(made.status, 0) << made.err;
    }
    if (c.image != c.made) fs::create_symlink(c.made, folder / c.image);
    std::vector<std::string> before;
    for (const std::string& file : c.imageFiles) before.push_back(test::ReadFileBytes(folder / file));

    const auto run = RunCli({"extract", (folder / c.image).string(), "-C", folder.string(), "--overwrite"});
    EXPECT_EQ(run.status, 1) << run.err;
    for (const std::string& name : c.refused)
      EXPECT_NE(run.err.find("'" + (folder / name).string() + "' is not extracted: it is the image being read"), npos)
          << run.err;
    for (std::size_t i = 0; i < c.imageFiles.size(); ++i)
      EXPECT_TRUE(test::ReadFileBytes(folder / c.imageFiles[i]) == before[i]) << c.imageFiles[i] << " changed";
    for (const auto& [path, size] : c.files) {
      if (std::find(c.refused.begin(), c.refused.end(), path) != c.refused.end()) continue;
      EXPECT_TRUE(test::ReadFileBytes(folder / path) == test::ReadFileBytes(src / path)) << path;
    }
  }
}

// An audio image whose sheet names its data file Track01.wav, written out as WAV files into
// its own folder: that track is refused, the others are written.
TEST_F(ExtractSafetyTest, ATrackNamedLikeTheImagesDataFileIsNotWritten) {
  const std::string samples = Pattern(60 * 2352, 9);
  test::WriteFileBytes(At("Track01.wav"), samples);
  test::WriteFileBytes(At("album.cue"),
                       "FILE \"Track01.wav\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                       "  TRACK 02 AUDIO\n    INDEX 01 00:00:30\n");
  const auto run = RunCli({"extract", "--wav", At("album.cue"), "-C", tree.Path().string(), "--overwrite"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("'" + At("Track01.wav").string() + "' is not extracted: it is the image being read"), npos)
      << run.err;
  EXPECT_TRUE(test::ReadFileBytes(At("Track01.wav")) == samples);
  ASSERT_TRUE(fs::exists(At("Track02.wav"))) << run.err;
  EXPECT_TRUE(test::ReadFileBytes(At("Track02.wav")).substr(44) == samples.substr(30 * 2352));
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
