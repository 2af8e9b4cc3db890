// convert over the image it reads, where that would lose what a saved image cannot hold.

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

class InPlaceSaveTest : public ::testing::Test {
 protected:
  test::TempTree tree;
  fs::path At(const std::string& relative) const { return tree.Path() / relative; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tree.Path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A data track followed by an audio track in one .bin: a saved image holds the data track only.
// Over the game's own files that would lose the audio for good, so nothing is written; under a
// new name the audio is said to be left out.
TEST_F(InPlaceSaveTest, MixedModeDiscKeepsItsAudio) {
  test::MakeSampleTree(At("src"));
  test::Genisoimage({"-J"}, At("src"), At("data.iso"));
  std::string bin = test::ReadFileBytes(At("data.iso"));
  const uint64_t audioStart = bin.size() / 2048;
  for (std::size_t i = 0; i < 20 * 2352; ++i) bin += static_cast<char>(i * 13 + i / 588);
  test::WriteFileBytes(At("game.bin"), bin);
  const std::string cue = "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    INDEX 01 " + test::MsfText(audioStart) + "\n";
  test::WriteFileBytes(At("game.cue"), cue);
  fs::remove(At("data.iso"));
  const std::string left = "track 2 (audio)";

  for (const char* over : {"game.cue", "game.bin"}) {
    SCOPED_TRACE(over);
    const auto run = RunCli({"convert", At("game.cue").string(), At(over).string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(left), npos) << run.err;
    EXPECT_TRUE(test::ReadFileBytes(At("game.bin")) == bin);
    EXPECT_EQ(test::ReadFileBytes(At("game.cue")), cue);
    EXPECT_EQ(Names(), (std::vector<std::string>{"game.bin", "game.cue", "src"}));
  }

  const auto copy = RunCli({"convert", At("game.cue").string(), At("copy.cue").string()});
  EXPECT_EQ(copy.status, 0) << copy.err;
  EXPECT_NE(copy.err.find(left), npos) << copy.err;
  // copy.bin holds raw sectors, which xorriso does not read: their blocks go back into an .iso.
  const auto blocks = RunCli({"convert", At("copy.cue").string(), At("copy.iso").string()});
  EXPECT_EQ(blocks.status, 0) << blocks.err;
  EXPECT_EQ(test::XorrisoListing(At("copy.iso"), true), test::XorrisoListing(At("game.bin"), true));
}

}  // namespace
}  // namespace voluminar
