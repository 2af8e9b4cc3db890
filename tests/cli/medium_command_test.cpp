// `medium create` and `medium show` run as a program: the media they make are the ones the
// emulated drive reads, and wrong command lines say what is wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/drive/medium_file.h"
#include "run_cli.h"
#include "support/image_fixtures.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

using test::RunCli;
// Makes discs through the command line, then reads the medium files back with ReadMediumFile, so
// what was written is checked by the library and not only by the program's own report. Names are
// built with At inside a temporary tree that belongs to the running test. Within a test the steps
// can lean on one another: a later command shows the file an earlier one made, so the order of
// cases matters. Refusals are judged by exit status, by a piece of the error text, and by the
// files that must be unchanged or absent afterwards.
constexpr auto npos = std::string::npos;

class CliMediumTest : public ::testing::Test {
 protected:
  test::TempTree tree;
  // Only builds the name and creates nothing, so it serves for inputs, for outputs still to be
  // made and for files meant to be missing.
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }
};

// A CD holds 75 sectors a second: 74 minutes are 74 * 60 * 75 = 333000 sectors, and the expected
// 332849 is 151 less. The cd-r case gives no --minutes; 359849 + 151 = 360000 is 80 minutes, so
// that is the default expected here. --blocks is taken as the capacity as it stands.
TEST_F(CliMediumTest, BlankMediaOfEachKindAndSize) {
  const struct {
    std::vector<std::string> options;
    MediumType type;
    uint32_t capacity;
  } cases[] = {
      {{"--type", "cd-r"}, MediumType::CdR, 359849},
      {{"--type", "cd-rw", "--minutes", "74"}, MediumType::CdRw, 332849},
      {{"--type", "dvd+rw"}, MediumType::DvdPlusRw, 2295104},
      {{"--type", "dvd-r", "--blocks", "1000"}, MediumType::DvdMinusR, 1000},
      {{"--type", "none"}, MediumType::None, 0},
  };
  for (const auto& c : cases) {
    // --force: each case replaces the disc the one before made.
    std::vector<std::string> arguments{"medium", "create", At("m.medium"), "--force"};
    // The type comes first in each case's options, so options[1] is its name and labels a failure
    // below.
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const auto result = RunCli(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const Medium medium = ReadMediumFile(At("m.medium"));
    EXPECT_EQ(medium.type, c.type) << c.options[1];
    EXPECT_EQ(medium.capacity, c.capacity) << c.options[1];
    EXPECT_EQ(medium.status, DiscStatus::Empty);
  }
  // Shows the file the last case left, the one of type none. A case added after that one would
  // change what is expected here.
  const auto shown = RunCli({"medium", "show", At("m.medium")});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("Disc:        none"), npos) << shown.out;
}

TEST_F(CliMediumTest, PressedDiscsFromAnIsoAndACueSheet) {
  test::MakeSampleTree(At("src"), true);
  test::XorrisoMkisofs({}, At("src"), At("disc.iso"));
  const std::string iso = test::ReadFileBytes(At("disc.iso"));
  // An ISO image is counted in 2048-byte blocks. The same number must come back later from the raw
  // copy, whose file is larger.
  const auto blocks = static_cast<uint32_t>(iso.size() / 2048);

  // No --type is given, so the image alone has to lead to a CD-ROM; the DVD-ROM further down has
  // to be asked for.
  auto result = RunCli({"medium", "create", At("iso.medium"), "--from", At("disc.iso")});
  ASSERT_EQ(result.status, 0) << result.err;
  Medium medium = ReadMediumFile(At("iso.medium"));
  EXPECT_EQ(medium.type, MediumType::CdRom);
  // Stops the test when the count is wrong, since reading tracks[0] of an empty list would be
  // undefined.
  ASSERT_EQ(medium.tracks.size(), 1u);
  EXPECT_EQ(medium.tracks[0].length, blocks);
  EXPECT_EQ(medium.tracks[0].dataFile, "disc.iso") << "named relative to the medium file beside it";

  result = RunCli({"medium", "create", At("dvd.medium"), "--type", "dvd-rom", "--from", At("disc.iso")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadMediumFile(At("dvd.medium")).type, MediumType::DvdRom);

  // Each 2048-byte block becomes one 2352-byte raw sector, so the bytes grow while the sector
  // count stays at blocks.
  test::WriteSectors(At("disc.bin"), 0, test::SectorFormat::Mode1Raw, iso);
  test::WriteFileBytes(At("disc.cue"), "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  result = RunCli({"medium", "create", At("cue.medium"), "--from", At("disc.cue")});
  ASSERT_EQ(result.status, 0) << result.err;
  medium = ReadMediumFile(At("cue.medium"));
  EXPECT_EQ(medium.tracks[0].sectorSize, 2352);
  EXPECT_EQ(medium.tracks[0].length, blocks);

  const auto shown = RunCli({"medium", "show", At("cue.medium")});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("cd-rom, complete"), npos) << shown.out;
  EXPECT_NE(shown.out.find("2352-byte sectors in disc.bin"), npos) << shown.out;
}

// A medium file may hold a disc burned on it, so one that exists is replaced only with
// --force; the image a disc is made from, or one of its data files, never.
TEST_F(CliMediumTest, AnExistingFileIsReplacedOnlyWhenToldAndTheImageNever) {
  const std::string iso(4 * 2048, 'i');
  test::WriteFileBytes(At("disc.iso"), iso);
  test::WriteFileBytes(At("disc.bin"), std::string(4 * 2352, 'b'));
  const std::string cue = "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
  test::WriteFileBytes(At("disc.cue"), cue);
  // The target is relative and is resolved from the link's own folder, so the link leads to
  // disc.iso in this tree.
  std::filesystem::create_symlink("disc.iso", At("link.iso"));
  // The status is complete, unlike the Empty of a new blank disc, which is how the last case tells
  // a replaced file from a kept one.
  const std::string burned = "voluminar-medium 1\ntype cd-r\nstatus complete\n";
  const struct {
    const char* label;
    std::vector<std::string> arguments;
    int status;
    std::string says;
  } cases[] = {
      {"over a burned disc", {"medium", "create", At("burned.medium"), "--type", "cd-r"}, 1, "--force replaces it"},
      {"over itself", {"medium", "create", At("disc.iso"), "--from", At("disc.iso")}, 1, "needs a name of its own"},
      {"over itself, forced", {"medium", "create", At("disc.iso"), "--from", At("disc.iso"), "--force"}, 1,
       "needs a name of its own"},
      {"over a link to itself", {"medium", "create", At("link.iso"), "--from", At("disc.iso"), "--force"}, 1,
       "needs a name of its own"},
      {"over the sheet", {"medium", "create", At("disc.cue"), "--from", At("disc.cue"), "--force"}, 1,
       "needs a name of its own"},
      {"over the sheet's data", {"medium", "create", At("disc.bin"), "--from", At("disc.cue"), "--force"}, 1,
       "needs a name of its own"},
      {"over a burned disc, forced", {"medium", "create", At("burned.medium"), "--type", "cd-r", "--force"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Written anew for every case, so each starts from the same burned disc whatever the case
    // before did to it.
    test::WriteFileBytes(At("burned.medium"), burned);
    const auto result = RunCli(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    // An empty text is found at position 0, so the case that succeeds passes this check whatever
    // it prints.
    EXPECT_NE(result.err.find(c.says), npos) << result.err;
    EXPECT_EQ(test::ReadFileBytes(At("disc.iso")), iso);
    EXPECT_EQ(test::ReadFileBytes(At("disc.cue")), cue);
    EXPECT_EQ(test::ReadFileBytes(At("disc.bin")), std::string(4 * 2352, 'b'));
    // Following the link is not enough: a command that put a regular file in its place would leave
    // disc.iso intact and still be wrong.
    EXPECT_TRUE(std::filesystem::is_symlink(At("link.iso")));
    if (c.status != 0) EXPECT_EQ(test::ReadFileBytes(At("burned.medium")), burned);
    else EXPECT_EQ(ReadMediumFile(At("burned.medium")).status, DiscStatus::Empty);
  }
}

// Status 2 stands for command lines wrong in themselves, status 1 for those that fail over the
// files or the kind of disc asked of an image. The bare command is held to its status only.
TEST_F(CliMediumTest, WrongCommandLinesAndFilesSayWhy) {
  test::WriteFileBytes(At("disc.iso"), std::string(4096, '\0'));
  test::WriteFileBytes(At("bad.medium"), "voluminar-medium 1\ntype cd-r\ncapacity 100\nlocked maybe\n");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string says;
  } cases[] = {
      {{"medium", "create", At("m.medium")}, 2, "--type TYPE, or --from IMAGE"},
      {{"medium", "create", At("m.medium"), "--type", "cd-x"}, 2, "Unknown medium type 'cd-x'"},
      {{"medium", "create", At("m.medium"), "--type", "dvd+r", "--minutes", "74"}, 2, "--minutes is for CDs"},
      {{"medium", "create", At("m.medium"), "--type", "cd-rom"}, 2, "make it --from an image"},
      {{"medium", "create", At("m.medium"), "--from", At("disc.iso"), "--minutes", "74"}, 2, "blank discs"},
      {{"medium", "create", At("m.medium"), "--type", "cd-r", "--from", At("disc.iso")}, 1, "CD-ROM or a DVD-ROM"},
      {{"medium", "create", At("m.medium"), "--from", At("none.iso")}, 1, "none.iso"},
      {{"medium", "show", At("bad.medium")}, 1, "line 4: locked must be yes or no"},
      {{"medium", "show", At("none.medium")}, 1, "none.medium"},
      {{"medium"}, 2, ""},
  };
  for (const auto& c : cases) {
    const auto result = RunCli(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments.back() << "\n" << result.err;
    EXPECT_NE(result.err.find(c.says), npos) << result.err;
  }
  // One check after the loop is enough, because every create case above aims at this same name and
  // none may leave a file there.
  EXPECT_FALSE(std::filesystem::exists(At("m.medium")));
}

}  // namespace
}  // namespace voluminar
