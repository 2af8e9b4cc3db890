// `voluminar-cli backup` on emulated drives: the image it writes, the questions it answers
// only with --yes, the policy --ignore-errors picks, and the exit statuses.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "run_cli.h"
#include "support/image_fixtures.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

// GoogleTest builds a new fixture for each test, so media and images of one test are not there in
// the next, and names can be reused.
class CliBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path source = tree_.Folder("source");
    test::MakeSampleTree(source, true);
    test::XorrisoMkisofs({}, source, At("source.iso"));
  }
  std::string At(const std::string& name) { return (tree_.Path() / name).string(); }
  // The faults are set before the file is written, since the CLI runs learn of them only from that
  // file. The returned path serves both as the --emulated value and as the drive.
  std::string Medium(const std::string& name, const std::vector<BlockRange>& unreadable = {}) {
    voluminar::Medium m = MakePressedMedium(At(name), At("source.iso"), MediumType::CdRom);
    m.faults.unreadable = unreadable;
    WriteMediumFile(At(name), m);
    return At(name);
  }

  test::TempTree tree_;
};

TEST_F(CliBackupTest, WritesTheImageAndAnswersQuestionsOnlyWithYes) {
  const std::string disc = Medium("disc.medium");
  CliResult result = RunCli({"backup", "--emulated", disc, disc, "-o", At("copy.iso")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(test::ReadFileBytes(At("copy.iso")) == test::ReadFileBytes(At("source.iso")));

  result = RunCli({"backup", "--emulated", disc, disc, "-o", At("other.img")});
  EXPECT_EQ(result.status, 1);
  // An .img name is turned into .iso after a question. Unanswered, it ends the run with status 1
  // and no file under the new name.
  EXPECT_NE(result.err.find("Must change output name to '" + At("other.iso") + "'. Continue?"), std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(At("other.iso")));

  result = RunCli({"backup", "--emulated", disc, disc, "-o", At("other.img"), "--yes"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(At("other.iso")));

  result = RunCli({"backup", "--emulated", disc, disc, "-o", At("raw.cue")});
  EXPECT_EQ(result.status, 0) << result.err;
  // The .bin holds raw 2352-byte sectors where the .iso holds 2048-byte ones, so 100 sectors grow
  // from 204,800 to 235,200 bytes.
  EXPECT_EQ(fs::file_size(At("raw.bin")), fs::file_size(At("source.iso")) / 2048 * 2352);
}

TEST_F(CliBackupTest, UnreadableBlocksStopUnlessIgnored) {
  // The range {60, 60} is block 60 alone, which is why the second run counts 1 error.
  const std::string disc = Medium("bad.medium", {{60, 60}});
  CliResult result = RunCli({"backup", "--emulated", disc, disc, "-o", At("bad.iso")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Read media error. LBA = 60"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(At("bad.iso")));

  result = RunCli({"backup", "--emulated", disc, disc, "-o", At("bad.iso"), "--ignore-errors"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("1 error encountered. Filled: LBA 60."), std::string::npos) << result.err;
  // Block 60 has to lie inside big.dat for this text, so a change to the sample tree's layout can
  // break it.
  EXPECT_NE(result.err.find("Unreadable blocks were filled: LBA 60 (/big.dat)."), std::string::npos) << result.err;
  EXPECT_EQ(fs::file_size(At("bad.iso")), fs::file_size(At("source.iso")));
}

TEST_F(CliBackupTest, NoDiscAndWrongCommandLines) {
  const std::string blank = At("blank.medium");
  WriteMediumFile(blank, MakeBlankMedium(MediumType::CdR));
  CliResult result = RunCli({"backup", "--emulated", blank, blank, "-o", At("b.iso")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Can not backup blank disc."), std::string::npos) << result.err;
  // Status 2 is for a command line that is wrong; the blank disc above gets 1.
  EXPECT_EQ(RunCli({"backup", "--emulated", blank, blank}).status, 2) << "no -o";
}

}  // namespace
}  // namespace voluminar
