// `devices`, `disc`, `load`, `eject` and `speed` run as a program on emulated drives, through
// the pass-through and through the shipped ASPI manager (--aspi).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "run_cli.h"
#include "support/image_fixtures.h"
#include "support/temp_tree.h"

#ifndef VOLUMINAR_ASPI_LIBRARY
#error "the build says where libvoluminar-aspi.so is"
#endif

namespace voluminar {
namespace {

using test::CliResult;
using test::RunCli;
// Makes medium files, starts the drive commands on them through RunCli, and checks exit status and
// printed text. An emulated drive keeps its state in its medium file, so one command's effect,
// such as an open tray, is there for the next command and can be read with ReadMediumFile. The
// order of runs on a shared medium therefore matters. Blank, MixedCd and BigDvd make the media;
// the last test repeats the main commands through the ASPI manager.
constexpr auto npos = std::string::npos;

// VOLUMINAR_EMULATED for the programs a test starts.
class EmulatedEnvironment {
 public:
  // Child programs inherit the variable, so the object has to outlive the RunCli calls that should
  // see it.
  explicit EmulatedEnvironment(const std::string& list) { ::setenv("VOLUMINAR_EMULATED", list.c_str(), 1); }
  ~EmulatedEnvironment() { ::unsetenv("VOLUMINAR_EMULATED"); }
};

class CliDriveTest : public ::testing::Test {
 protected:
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }

  // The edit changes the medium in memory before it is written, so the first command already meets
  // the altered drive, for instance a locked one. Without an edit the std::function is empty and
  // is not called.
  std::string Blank(const std::string& name, MediumType type, const std::function<void(Medium&)>& edit = nullptr) {
    Medium medium = MakeBlankMedium(type);
    if (edit) edit(medium);
    WriteMediumFile(At(name), medium);
    return At(name);
  }

  // A CD-ROM of a data track and an audio track behind it (with its 2-second pregap), from a
  // cue sheet.
  std::string MixedCd() {
    test::MakeSampleTree(At("src"), true);
    test::XorrisoMkisofs({}, At("src"), At("disc.iso"));
    test::WriteSectors(At("data.bin"), 0, test::SectorFormat::Mode1Raw, test::ReadFileBytes(At("disc.iso")));
    // 300 sectors are 4 seconds: the sheet's INDEX 01 at 00:02:00 makes the first 150 the pregap
    // and leaves 150 for the track itself.
    test::WriteFileBytes(At("audio.bin"), std::string(2352 * 300, '\x11'));
    test::WriteFileBytes(At("mixed.cue"),
                         "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                         "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");
    const CliResult made = RunCli({"medium", "create", At("mixed.medium"), "--from", At("mixed.cue")});
    // A failure is only recorded here, since ASSERT cannot be used in a function returning a
    // value; the test goes on with the path.
    EXPECT_EQ(made.status, 0) << made.err;
    return At("mixed.medium");
  }

  // A DVD-ROM of more blocks than the minutes of an MSF address reach; its image is a sparse
  // file, so it takes no room.
  std::string BigDvd(uint32_t blocks) {
    test::WriteFileBytes(At("big.iso"), "");
    // The cast keeps the product in 64 bits: 2248032 blocks are 4603969536 bytes, more than 32
    // bits hold. resize_file extends the file without writing the data.
    std::filesystem::resize_file(At("big.iso"), uint64_t{blocks} * 2048);
    WriteMediumFile(At("big.medium"), MakePressedMedium(At("big.medium"), At("big.iso"), MediumType::DvdRom));
    return At("big.medium");
  }

  test::TempTree tree;
};

TEST_F(CliDriveTest, DevicesListsTheEmulatedDrivesWithWhatTheyWrite) {
  const std::string recorder = Blank("recorder.medium", MediumType::CdR);
  // The medium is of the same type as the recorder's; only the drive model differs, so what the
  // list says about writing has to come from the drive.
  const std::string reader = Blank("reader.medium", MediumType::CdR, [](Medium& m) { m.drive = DriveModel::Reader; });
  const std::string fromEnvironment = Blank("env.medium", MediumType::DvdPlusRw);
  EmulatedEnvironment environment(fromEnvironment);

  CliResult result = RunCli({"devices", "--emulated", recorder, "--emulated", reader});
  ASSERT_EQ(result.status, 0) << result.err;
  // The environment's media first, then the options' in their order.
  const std::size_t first = result.out.find("0: ");
  const std::size_t atEnvironment = result.out.find("at " + fromEnvironment + " (emulated)");
  const std::size_t atRecorder = result.out.find("at " + recorder + " (emulated)");
  const std::size_t atReader = result.out.find("at " + reader + " (emulated)");
  // npos is the largest value, so a missing reader would satisfy the last comparison below and
  // needs its own check. The other positions need none: if one of them were npos, it could not be
  // less than the next.
  ASSERT_NE(atReader, npos) << result.out;
  EXPECT_TRUE(first < atEnvironment && atEnvironment < atRecorder && atRecorder < atReader) << result.out;
  EXPECT_NE(result.out.find("2: "), npos) << result.out;
  // 8467 kB/s is 48 times the audio rate of 176.4 kB/s, which is 75 sectors of 2352 bytes a
  // second.
  EXPECT_NE(result.out.find("writes CD-R CD-RW DVD-R; fastest write 48x (8467 kB/s)"), npos) << result.out;
  EXPECT_NE(result.out.find("writes nothing; fastest write 0x (0 kB/s)"), npos) << result.out;

  // The environment's drive still counts, so the two writers are numbered 0 and 1. Leaving the
  // reader out must not leave a gap or a third number.
  result = RunCli({"devices", "--writers", "--emulated", recorder, "--emulated", reader});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find(reader), npos) << "a reader is no writer\n" << result.out;
  EXPECT_NE(result.out.find("1: "), npos) << result.out;
  EXPECT_EQ(result.out.find("2: "), npos) << result.out;
}

TEST_F(CliDriveTest, DiscShowsTypeBlankFreeBlocksAndTracks) {
  const std::string blank = Blank("blank.medium", MediumType::CdR);
  const std::string mixed = MixedCd();
  const std::string empty = Blank("none.medium", MediumType::None);
  // Far out of MSF reach: even 256 minutes of 4500 frames, as many as a one-byte minute field can
  // tell apart, are only 1152000 blocks.
  const std::string dvd = BigDvd(2248032);
  // MixedCd leaves disc.iso behind, so this has to come after it. With 200 data blocks, track 1
  // would show length 350 and track 2 would start at 350: the 150 sectors of pregap are counted to
  // the track in front.
  const uint32_t dataBlocks = static_cast<uint32_t>(std::filesystem::file_size(At("disc.iso")) / 2048);

  const struct {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> shows;
  } cases[] = {
      {{"disc", "--emulated", blank, blank}, 0, {"Disc type:   CD-R\n", "Blank:       yes\n", "Free blocks: 359849\n", "Tracks:      0\n"}},
      // The drive by its index, and its medium file by another name.
      {{"disc", "--emulated", blank, "0"}, 0, {"Disc type:   CD-R\n"}},
      {{"disc", "--emulated", blank, "--emulated", mixed, (tree.Path() / "." / "mixed.medium").string()},
       0,
       {"Disc type:   CD-ROM\n", "Blank:       no\n", "Free blocks: 0\n", "Tracks:      2\n",
        "  Track  1: start 0, mode 4 (data), length " + std::to_string(dataBlocks + 150) + "\n",
        "  Track  2: start " + std::to_string(dataBlocks + 150) + ", mode 0 (audio), length 150\n"}},
      {{"disc", "--emulated", dvd, dvd},
       0,
       {"Disc type:   DVD-ROM\n", "Tracks:      1\n", "  Track  1: start 0, mode 4 (data), length 2248032\n"}},
      {{"disc", "--emulated", empty, empty}, 1, {"No disc in the drive"}},
      {{"disc", "--emulated", blank, "1"}, 1, {"No drive 1."}},
      {{"disc", "--emulated", blank, At("other.medium")}, 1, {"No drive "}},
      {{"disc", "--emulated", At("missing.medium"), "0"}, 1, {"missing.medium"}},
      {{"disc", "--aspi", At("none.so"), "0"},
       1,
       {"Can not load ASPI manager, ASPI manager is need for using this function."}},
      {{"disc"}, 2, {"DEVICE is required"}},
  };
  // Expected texts are looked for on stdout when the command should succeed and on stderr when it
  // should fail, so a message on the wrong stream fails the case.
  for (const auto& c : cases) {
    const CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments.back() << "\n" << result.err;
    for (const std::string& text : c.shows)
      EXPECT_NE((c.status == 0 ? result.out : result.err).find(text), npos)
          << c.arguments.back() << "\n" << result.out << result.err;
  }
}

TEST_F(CliDriveTest, EjectLoadAndSpeed) {
  const std::string medium = Blank("blank.medium", MediumType::CdR);
  const std::string locked = Blank("locked.medium", MediumType::CdR, [](Medium& m) { m.locked = true; });
  // This drive refuses opcode 0xBB, which the speed case below needs to get its status 1.
  const std::string noSpeeds = Blank("nospeed.medium", MediumType::CdR, [](Medium& m) {
    m.faults.refusedOpcodes.push_back(0xBB);
  });

  CliResult result = RunCli({"eject", "--emulated", medium, medium});
  ASSERT_EQ(result.status, 0) << result.err;
  // The command has ended by now; the open tray is seen because it was saved in the medium file.
  // The `disc` run after it depends on that as well.
  EXPECT_TRUE(ReadMediumFile(medium).trayOpen);
  EXPECT_EQ(RunCli({"disc", "--emulated", medium, medium}).status, 1) << "an open tray holds no disc";
  // Closing the tray also restores the medium for the speed cases, which use the same file.
  result = RunCli({"load", "--emulated", medium, "0"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(ReadMediumFile(medium).trayOpen);

  result = RunCli({"eject", "--emulated", locked, locked});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("did not open its tray"), npos) << result.err;
  // Checked besides the exit status, so that a drive reported as refusing has really kept its tray
  // shut.
  EXPECT_FALSE(ReadMediumFile(locked).trayOpen);

  // 0 and 100 both end at 48x, the fastest write speed `devices` shows for such a recorder: 0 asks
  // for no particular speed, and a value beyond the maximum is lowered to it. The command reports
  // the speed reached, not the number given.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string says;
  } speeds[] = {
      {{"speed", "--emulated", medium, medium, "8"}, 0, "Write speed: 8x\n"},
      {{"speed", "--emulated", medium, medium, "0"}, 0, "Write speed: 48x\n"},
      {{"speed", "--emulated", medium, medium, "100"}, 0, "Write speed: 48x\n"},
      {{"speed", "--emulated", noSpeeds, noSpeeds, "8"}, 1, "did not take the write speed"},
      {{"speed", "--emulated", medium, medium, "-1"}, 2, ""},
      {{"speed", "--emulated", medium, medium}, 2, "N is required"},
  };
  for (const auto& s : speeds) {
    result = RunCli(s.arguments);
    EXPECT_EQ(result.status, s.status) << s.arguments.back() << "\n" << result.err;
    EXPECT_NE((s.status == 0 ? result.out : result.err).find(s.says), npos) << result.out << result.err;
  }
}

TEST_F(CliDriveTest, TheSameThroughTheAspiManager) {
  const std::string blank = Blank("blank.medium", MediumType::CdR);
  const std::string mixed = MixedCd();
  const std::string aspi = VOLUMINAR_ASPI_LIBRARY;

  // The order of the --emulated options decides the addresses: blank becomes 0:0:0 and mixed
  // 0:1:0, which the `disc` run below relies on to reach the mixed CD.
  CliResult result = RunCli({"devices", "--aspi", aspi, "--emulated", blank, "--emulated", mixed});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("0: VOLUMINR EMULATED"), npos) << result.out;
  EXPECT_NE(result.out.find("at 0:0:0\n"), npos) << result.out;
  EXPECT_NE(result.out.find("at 0:1:0\n"), npos) << result.out;

  result = RunCli({"disc", "--aspi", aspi, "--emulated", blank, "--emulated", mixed, "0:1:0"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Disc type:   CD-ROM\nBlank:       no\nFree blocks: 0\nTracks:      2\n"), npos) << result.out;
  // Under ASPI a drive can be named by its index in the list as well as by its address.
  result = RunCli({"disc", "--aspi", aspi, "--emulated", blank, "0"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Free blocks: 359849\n"), npos) << result.out;
  result = RunCli({"disc", "--aspi", aspi, "--emulated", blank, blank});
  EXPECT_EQ(result.status, 1) << "under ASPI a drive has no medium file to go by";

  // The first number is the drive's index, the second the speed.
  result = RunCli({"speed", "--aspi", aspi, "--emulated", blank, "0", "4"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Write speed: 4x\n");
  // Comes last because it leaves the tray open, and the runs above need the disc. The medium file
  // shows the tray's state although the command went through the ASPI library.
  ASSERT_EQ(RunCli({"eject", "--aspi", aspi, "--emulated", blank, "0"}).status, 0);
  EXPECT_TRUE(ReadMediumFile(blank).trayOpen);
}

}  // namespace
}  // namespace voluminar
