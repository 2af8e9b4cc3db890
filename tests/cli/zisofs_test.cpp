// Images whose files are zisofs-compressed, made by other tools in the test: ls, extract and
// convert give the files' own bytes, as bsdtar and isoinfo read them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::RunCommand;

bool HasTool(const std::string& name) { return RunCommand({"sh", "-c", "command -v " + name}).exitCode == 0; }

class CliZisofsTest : public ::testing::Test {
 protected:
  test::TempTree tree;

  void SetUp() override {
    for (const char* tool : {"bsdtar", "isoinfo"})
      if (!HasTool(tool)) GTEST_SKIP() << tool << " is not installed";
    // Several 32 KiB blocks of text, a file of zeros (blocks mkzftree stores as no bytes), and
    // one too small to be worth compressing.
    std::string text;
    for (int i = 0; text.size() < 150000; ++i) text += "line " + std::to_string(i) + " of a file worth compressing\n";
    tree.File("src/text.txt", text);
    tree.File("src/sub/zeros.bin", std::string(70000, '\0'));
    tree.File("src/tiny.txt", "tiny\n");
  }
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }

  struct Maker {
    std::string name;
    std::string tool;
    std::vector<std::string> command;  // IMAGE and SOURCE are put in
    bool bsdtarInflates = true;  // libarchive knows no zisofs version 2
  };
  // The images the tools make, each with the tree compressed.
  std::vector<Maker> Makers() const {
    return {
        {"mkzftree + genisoimage -z", "mkzftree", {"genisoimage", "-quiet", "-R", "-z", "-o", "IMAGE", "ZFTREE"}},
        {"xorriso --zisofs", "xorriso",
         {"xorriso", "-outdev", "IMAGE", "-map", "SOURCE", "/", "-set_filter_r", "--zisofs", "/", "--", "-commit"}},
        {"xorriso zisofs version 2", "xorriso",
         {"xorriso", "-zisofs", "version_2=on", "-outdev", "IMAGE", "-map", "SOURCE", "/", "-set_filter_r",
          "--zisofs", "/", "--", "-commit"},
         false},
    };
  }
  // Makes the image; false when the tool is missing.
  bool Make(const Maker& maker, const std::string& image) {
    if (!HasTool(maker.tool)) return false;
    if (maker.tool == "mkzftree" && !fs::exists(At("zftree"))) {
      const test::CommandResult zf = RunCommand({"mkzftree", At("src"), At("zftree")});
      EXPECT_EQ(zf.exitCode, 0) << zf.Describe();
    }
    std::vector<std::string> command = maker.command;
    for (std::string& word : command) {
      if (word == "IMAGE") word = image;
      if (word == "SOURCE") word = At("src");
      if (word == "ZFTREE") word = At("zftree");
    }
    fs::remove(image);
    const test::CommandResult made = RunCommand(command);
    EXPECT_EQ(made.exitCode, 0) << made.Describe();
    return made.exitCode == 0;
  }
};

TEST_F(CliZisofsTest, ListingExtractAndConvertGiveTheInflatedFiles) {
  int made = 0;
  for (const Maker& maker : Makers()) {
    SCOPED_TRACE(maker.name);
    const std::string image = At("zf.iso");
    if (!Make(maker, image)) continue;
    ++made;
    // The image really holds compressed data, else this checks nothing.
    const test::CommandResult raw = RunCommand({"isoinfo", "-l", "-i", image});
    ASSERT_EQ(raw.exitCode, 0) << raw.Describe();
    EXPECT_EQ(raw.out.find(" 150"), std::string::npos) << "text.txt is not compressed:\n" << raw.out;

    const test::CliResult ls = RunCli({"ls", "-l", image});
    ASSERT_EQ(ls.status, 0) << ls.err;
    EXPECT_NE(ls.out.find(" " + std::to_string(fs::file_size(At("src/text.txt"))) + " "), std::string::npos)
        << ls.out;
    EXPECT_NE(ls.out.find(" 70000 "), std::string::npos) << ls.out;

    fs::remove_all(At("ours"));
    fs::remove_all(At("bsdtar"));
    fs::create_directories(At("bsdtar"));
    const test::CliResult extract = RunCli({"extract", image, "-C", At("ours")});
    ASSERT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(test::CompareFolders(At("src"), At("ours")), "");
    if (maker.bsdtarInflates) {
      const test::CommandResult theirs = RunCommand({"bsdtar", "-xf", image, "-C", At("bsdtar")});
      ASSERT_EQ(theirs.exitCode, 0) << theirs.Describe();
      EXPECT_EQ(test::CompareFolders(At("bsdtar"), At("ours")), "");
    }

    // The converted image holds the files plain, without their ZF entries: every reader,
    // zisofs-aware or not, gets the bytes.
    const std::string converted = At("plain.iso");
    fs::remove(converted);
    const test::CliResult convert = RunCli({"convert", "--rebuild", image, converted});
    ASSERT_EQ(convert.status, 0) << convert.err;
    fs::remove_all(At("again"));
    fs::create_directories(At("again"));
    const test::CommandResult again = RunCommand({"bsdtar", "-xf", converted, "-C", At("again")});
    ASSERT_EQ(again.exitCode, 0) << again.Describe();
    EXPECT_EQ(test::CompareFolders(At("src"), At("again")), "");
    const test::CommandResult isoinfo = RunCommand({"isoinfo", "-i", converted, "-x", "/TEXT.TXT;1"});
    ASSERT_EQ(isoinfo.exitCode, 0) << isoinfo.Describe();
    EXPECT_TRUE(isoinfo.out == test::ReadFileBytes(At("src/text.txt")))
        << "isoinfo reads " << isoinfo.out.size() << " bytes: " << isoinfo.out.substr(0, 200);
  }
  if (made == 0) GTEST_SKIP() << "neither mkzftree nor xorriso is installed";
}

}  // namespace
}  // namespace voluminar
