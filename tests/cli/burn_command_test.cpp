// `voluminar-cli burn` and `erase` on emulated recorders made by `medium create`: what lands
// on the disc (read back by `backup`), test writes, the speed the log reports, refusals, the
// tray and its lock on every way out, and wrong command lines.

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "core/drive/drive_lock.h"
#include "core/drive/drive_messages.h"
#include "core/drive/medium_file.h"
#include "support/drive_holder.h"
#include "run_cli.h"
#include "support/image_fixtures.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

// The helpers run the real commands, and the tests then read the medium file to see what state the
// drive was left in. Each test has its own tree and source image.
class CliBurnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path source = tree_.Folder("source");
    test::MakeSampleTree(source, true);
    test::XorrisoMkisofs({}, source, At("source.iso"));
  }
  std::string At(const std::string& name) { return (tree_.Path() / name).string(); }
  // A blank disc of that type in an emulated recorder, in place of one made before.
  std::string Blank(const std::string& name, const std::string& type) {
    // --force lets a loop ask for the same name again and get a blank disc each time. The check
    // below is an EXPECT because an ASSERT can be used only in functions that return void.
    const CliResult made = RunCli({"medium", "create", At(name), "--type", type, "--force"});
    EXPECT_EQ(made.status, 0) << made.err;
    return At(name);
  }
  // The medium goes in twice: as the emulated drive to set up and as the drive to burn in. Extra
  // options follow the image.
  CliResult Burn(const std::string& medium, const std::string& image, const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"burn", "--emulated", medium, medium, image};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunCli(arguments);
  }
  CliResult Erase(const std::string& medium, const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"erase", "--emulated", medium, medium};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunCli(arguments);
  }

  test::TempTree tree_;
};

// Looks at standard error only, where burn and erase write their log, questions and errors. Text
// on standard output has to be searched in result.out.
bool Says(const CliResult& result, const std::string& text) { return result.err.find(text) != std::string::npos; }

TEST_F(CliBurnTest, AnIsoBurnedOntoACdRIsBackedUpAsTheSameBytes) {
  const std::string disc = Blank("disc.medium", "cd-r");
  const CliResult burned = Burn(disc, At("source.iso"), {"--verify"});
  ASSERT_EQ(burned.status, 0) << burned.err;
  EXPECT_TRUE(Says(burned, "Starting burning progress ...")) << burned.err;
  EXPECT_TRUE(Says(burned, "Lead-in and Lead-out")) << burned.err;
  EXPECT_TRUE(Says(burned, "Verify passed")) << burned.err;
  EXPECT_TRUE(Says(burned, "Burning progress finished")) << burned.err;
  const Medium written = ReadMediumFile(disc);
  EXPECT_EQ(written.status, DiscStatus::Complete);
  EXPECT_FALSE(written.trayOpen) << "the tray opens only with --eject";
  EXPECT_FALSE(written.locked);

  const CliResult backup = RunCli({"backup", "--emulated", disc, disc, "-o", At("copy.iso")});
  ASSERT_EQ(backup.status, 0) << backup.err;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both images, which EXPECT_EQ would
  // do.
  EXPECT_TRUE(test::ReadFileBytes(At("copy.iso")) == test::ReadFileBytes(At("source.iso")));
}

TEST_F(CliBurnTest, TestWritesLeaveTheDiscBlankAndReportTheSpeedTheDriveTook) {
  // The emulated recorder writes at 4x, 8x, 16x, 24x, 32x, 40x or 48x and snaps to the
  // nearest below; the log names the table speed at or below what it took.
  const struct {
    std::vector<std::string> speed;
    const char* logged;
  } cases[] = {{{}, "Write speed was setted at 48x"},
               {{"--speed", "0"}, "Write speed was setted at 48x"},
               {{"--speed", "8"}, "Write speed was setted at 8x"},
               {{"--speed", "10"}, "Write speed was setted at 8x"}};
  // One disc serves all the cases because a test write leaves it blank; a real burn in the first
  // would have the others refused.
  const std::string disc = Blank("test.medium", "cd-r");
  for (const auto& c : cases) {
    std::vector<std::string> more = c.speed;
    more.push_back("--test");
    const CliResult result = Burn(disc, At("source.iso"), more);
    SCOPED_TRACE(result.err);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(Says(result, c.logged));
    const Medium after = ReadMediumFile(disc);
    EXPECT_EQ(after.status, DiscStatus::Empty);
    EXPECT_TRUE(after.tracks.empty());
  }
  EXPECT_FALSE(fs::exists(disc + ".sectors")) << "a test write records nothing";
}

// Cue sheets of several tracks: the recorder places each simulated track after the last.
TEST_F(CliBurnTest, TestWritesOfSeveralTracksSucceedAndLeaveTheMediumFileAsItWas) {
  const struct {
    const char* name;
    const char* firstTrack;
  } cases[] = {{"two audio tracks", "AUDIO"}, {"data and audio", "MODE1/2352"}};
  // 60 sectors of 2352 bytes. INDEX 01 00:00:30 puts the second track at sector 30, so both tracks
  // get 30. MODE1/2352 sectors have the same size as audio ones, so one file suits both sheets.
  test::WriteFileBytes(At("two.bin"), std::string(60 * 2352, '\x5A'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFileBytes(At("two.cue"), std::string("FILE \"two.bin\" BINARY\nTRACK 01 ") + c.firstTrack +
                                            "\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:30\n");
    const std::string disc = Blank("tracks.medium", "cd-r");
    // The whole medium file is compared and not just its status, so a simulated track left in it
    // would be noticed.
    const std::string before = test::ReadFileBytes(disc);
    const CliResult result = Burn(disc, At("two.cue"), {"--test", "-y"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(Says(result, "test write: nothing was recorded")) << result.err;
    EXPECT_EQ(test::ReadFileBytes(disc), before);
  }
  EXPECT_FALSE(fs::exists(At("tracks.medium.sectors")));
}

TEST_F(CliBurnTest, ANonBlankDiscIsRefusedAndTheTrayIsLeftUnlocked) {
  const std::string disc = Blank("full.medium", "cd-r");
  ASSERT_EQ(Burn(disc, At("source.iso")).status, 0);
  // The recorded sectors are kept in a file beside the medium. This copy, taken after the good
  // burn, shows at the end that neither refused burn touched them.
  const std::string before = test::ReadFileBytes(disc + ".sectors");

  CliResult result = Burn(disc, At("source.iso"));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(Says(result, "Is not a empty disc.")) << result.err;
  EXPECT_TRUE(Says(result, "Burning progress failed")) << result.err;
  Medium after = ReadMediumFile(disc);
  EXPECT_FALSE(after.locked);
  EXPECT_FALSE(after.trayOpen);

  result = Burn(disc, At("source.iso"), {"--eject"});
  EXPECT_EQ(result.status, 1);
  after = ReadMediumFile(disc);
  EXPECT_FALSE(after.locked);
  EXPECT_FALSE(after.trayOpen) << "--eject ends a burn that wrote; a refusal leaves the tray";
  EXPECT_TRUE(test::ReadFileBytes(disc + ".sectors") == before);
}

TEST_F(CliBurnTest, ABinIsWrittenOnlyOnceItsReadingIsAgreedTo) {
  // The same bytes under a .bin name: with no sheet to give the sector format, the command has to
  // ask before it takes the file as MODE1/2048.
  fs::copy_file(At("source.iso"), At("plain.bin"));
  const std::string disc = Blank("bin.medium", "cd-r");
  CliResult result = Burn(disc, At("plain.bin"));
  EXPECT_EQ(result.status, 1) << "no terminal: the question is answered no";
  EXPECT_TRUE(Says(result, "The image file will be processed as 'MODE1/2048' format. Continue?")) << result.err;
  EXPECT_EQ(ReadMediumFile(disc).status, DiscStatus::Empty);

  result = Burn(disc, At("plain.bin"), {"--yes"});
  ASSERT_EQ(result.status, 0) << result.err;
  const CliResult backup = RunCli({"backup", "--emulated", disc, disc, "-o", At("copy.iso")});
  ASSERT_EQ(backup.status, 0) << backup.err;
  EXPECT_TRUE(test::ReadFileBytes(At("copy.iso")) == test::ReadFileBytes(At("source.iso")));
}

// A sheet as a ripper writes it, which `info` reads, burns; a sheet that does not is named
// with its line and why.
TEST_F(CliBurnTest, ASheetAsARipperWritesItBurnsAndABrokenOneIsNamedByLine) {
  const std::string iso = test::ReadFileBytes(At("source.iso"));
  // Cue times count sectors whatever their size, so the place of the song follows from the number
  // of data sectors and not from a byte offset.
  const uint64_t dataSectors = iso.size() / 2048;
  // The song's gap in the file is silence: the drive writes it as the pause.
  test::WriteFileBytes(At("rip.bin"), iso + std::string(150 * 2352, '\0') + std::string(50 * 2352, '\x11'));
  const std::vector<std::string> ripped = {
      "REM GENRE Misc", "PERFORMER \"Someone\"", "TITLE \"A Disc\"", "FILE \"rip.bin\" BINARY",
      "  TRACK 01 MODE1/2048", "    TITLE \"Data\"", "    INDEX 01 00:00:00", "  TRACK 02 AUDIO", "    FLAGS DCP",
      "    INDEX 00 " + test::MsfText(dataSectors), "    INDEX 01 " + test::MsfText(dataSectors + 150)};
  std::string sheet;
  for (const std::string& line : ripped) sheet += line + "\r\n";
  test::WriteFileBytes(At("rip.cue"), sheet);
  ASSERT_EQ(RunCli({"info", At("rip.cue")}).status, 0);

  const std::string disc = Blank("rip.medium", "cd-r");
  const CliResult burned = Burn(disc, At("rip.cue"), {"--verify"});
  ASSERT_EQ(burned.status, 0) << burned.err;
  EXPECT_TRUE(Says(burned, "Verify passed")) << burned.err;
  const Medium written = ReadMediumFile(disc);
  ASSERT_EQ(written.tracks.size(), 2u);
  // Of the 200 audio sectors in the file, the 150 between INDEX 00 and INDEX 01 are the pause,
  // which leaves 50 for the track.
  EXPECT_EQ(written.tracks[1].length, 50u) << "the gap in front of the song is not burned as data";

  test::WriteFileBytes(At("broken.cue"), sheet + "  TRACK 03 MODE2/2048\r\n    INDEX 01 00:00:00\r\n");
  const CliResult refused = Burn(Blank("broken.medium", "cd-r"), At("broken.cue"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Says(refused, At("broken.cue") + ": line 12: \"TRACK 03 MODE2/2048\": MODE2/2048 is not a track mode"))
      << refused.err;
}

TEST_F(CliBurnTest, ATitledGaplessSheetBurnsDiscAtOnceAndShowsItsTitlesOnTheDisc) {
  std::string sound;
  // The bytes change within a sector and from one to the next: sectors 0, 1 and 2 begin with 0, 81
  // and 162. Sound shifted by a sector would therefore not verify.
  for (uint32_t i = 0; i < 400 * 2352; ++i) sound += static_cast<char>(i * 7 + i / 2352);
  test::WriteFileBytes(At("album.bin"), sound);
  // 00:03:00 is 3 * 75 = sector 225. The first track is 225 sectors long and the second has the
  // other 175 of the 400. Only the second names a performer of its own.
  const std::vector<std::string> lines = {
      "TITLE \"Gapless\"", "PERFORMER \"The Band\"", "FILE \"album.bin\" BINARY", "  TRACK 01 AUDIO",
      "    TITLE \"First\"", "    INDEX 01 00:00:00", "  TRACK 02 AUDIO", "    TITLE \"Second\"",
      "    PERFORMER \"Guest\"", "    INDEX 01 00:03:00"};
  std::string sheet;
  for (const std::string& line : lines) sheet += line + "\r\n";
  test::WriteFileBytes(At("album.cue"), sheet);
  const CliResult info = RunCli({"info", At("album.cue")});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Album:           Gapless / The Band"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("175 sectors  Second / Guest"), std::string::npos) << info.out;

  const std::string disc = Blank("album.medium", "cd-r");
  const CliResult burned = Burn(disc, At("album.cue"), {"--dao", "--verify"});
  ASSERT_EQ(burned.status, 0) << burned.err;
  EXPECT_TRUE(Says(burned, "Verify passed")) << burned.err;
  // Tracks count from 0 here. 225 is right where the first track ends; a two-second pause between
  // them would make it 375.
  EXPECT_EQ(ReadMediumFile(disc).tracks.at(1).start, 225u) << "no gap in front of the second track";

  // The disc command is given the medium and not the sheet, so the titles it prints must have been
  // burned with the tracks.
  const CliResult shown = RunCli({"disc", "--emulated", disc, disc});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("Album:       Gapless / The Band"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("length 225, First\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("length 175, Second / Guest\n"), std::string::npos) << shown.out;
}

TEST_F(CliBurnTest, AnInterruptedBurnStopsAndUnlocksTheTray) {
  const std::string disc = Blank("slow.medium", "cd-r");
  Medium slow = ReadMediumFile(disc);
  slow.faults.delayMs = 20;  // every command takes a while: the burn is still writing at the signal
  // The delay has to be in the medium file before the run starts, as the command is a separate
  // process.
  WriteMediumFile(disc, slow);
  const CliResult result = RunCli({"burn", "--emulated", disc, disc, At("source.iso")}, "Starting burning progress");
  EXPECT_EQ(result.status, 130) << result.err;
  EXPECT_TRUE(Says(result, "Burning cancelled")) << result.err;
  const Medium after = ReadMediumFile(disc);
  EXPECT_FALSE(after.locked);
  // How far the burn got depends on when the signal lands, so the test asks only that the disc is
  // not complete and the tray not locked.
  EXPECT_NE(after.status, DiscStatus::Complete);
}

TEST_F(CliBurnTest, EraseBlanksARewritableDiscOnlyWhenAgreedTo) {
  const std::string rw = Blank("rw.medium", "cd-rw");
  ASSERT_EQ(Burn(rw, At("source.iso")).status, 0);

  CliResult result = Erase(rw);
  EXPECT_EQ(result.status, 1) << "no terminal: the question is answered no";
  EXPECT_TRUE(Says(result, "Voluminar will erase all data in the Disc, are you sure?")) << result.err;
  // A refused erase must leave the burned disc as it was.
  EXPECT_EQ(ReadMediumFile(rw).status, DiscStatus::Complete);

  result = Erase(rw, {"-y"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(Says(result, "Starting quick erase ...")) << result.err;
  EXPECT_TRUE(Says(result, "Quick erase finished successfully")) << result.err;
  Medium after = ReadMediumFile(rw);
  EXPECT_EQ(after.status, DiscStatus::Empty);
  EXPECT_TRUE(after.trayOpen) << "an erase ends with the tray open";

  // The erase left the tray open, so the disc is loaded again before the next burn.
  ASSERT_EQ(RunCli({"load", "--emulated", rw, rw}).status, 0);
  result = Burn(rw, At("source.iso"));
  EXPECT_EQ(result.status, 0) << "the erased disc takes a new burn\n" << result.err;

  const std::string once = Blank("once.medium", "cd-r");
  // --yes answers the question, so the refusal can come only from the kind of disc.
  result = Erase(once, {"--yes"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(Says(result, "Can not erase the disc in " + once + ": a CD-R disc is not rewritable.")) << result.err;
  EXPECT_TRUE(Says(result, "Quick erase finished with error")) << result.err;
  EXPECT_FALSE(ReadMediumFile(once).trayOpen) << "a refused erase leaves the tray closed";
}

// This test's process holds the drive; each voluminar-cli run is another process.
TEST_F(CliBurnTest, ADriveAnotherProcessHoldsIsRefusedAtOnceNamingItAndTheHolder) {
  const std::string disc = Blank("held.medium", "cd-rw");
  // The lock is kept in a variable that lives to the end of the test, so the drive is held during
  // every case below.
  const DriveLock held = DriveLock::Take(test::DriveAt(DriveKind::Emulated, disc));
  ASSERT_TRUE(held.Held());
  // The expected text holds this process's id, which the refused command has to find out for
  // itself.
  const std::string refusal = DriveInUseMessage(disc, static_cast<int>(::getpid()));
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"burn", {"burn", "--emulated", disc, disc, At("source.iso")}},
      {"erase", {"erase", "--emulated", disc, disc, "--yes"}},
      {"backup", {"backup", "--emulated", disc, disc, "-o", At("copy.iso")}},
      {"capture-boot", {"capture-boot", "--emulated", disc, disc, "-o", At("boot.img")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(Says(result, refusal)) << result.err;
    const Medium after = ReadMediumFile(disc);
    EXPECT_EQ(after.status, DiscStatus::Empty);
    EXPECT_FALSE(after.trayOpen);
    EXPECT_FALSE(after.locked);
  }
}

TEST_F(CliBurnTest, WrongCommandLines) {
  const std::string disc = Blank("blank.medium", "cd-r");
  test::WriteFileBytes(At("notes.txt"), "not an image");
  // A bad option, a missing image or a file that is no image counts as a wrong command line and
  // gives 2. A drive other than the emulated one gives 1, since the line itself is well formed.
  const struct {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"burn"}, 2},
      {{"burn", "--emulated", disc, disc}, 2},
      {{"burn", "--emulated", disc, disc, At("missing.iso")}, 2},
      {{"burn", "--emulated", disc, disc, At("notes.txt")}, 2},
      {{"burn", "--emulated", disc, disc, At("source.iso"), "--speed", "-4"}, 2},
      {{"burn", "--emulated", disc, disc, At("source.iso"), "--speed", "fast"}, 2},
      {{"burn", "--emulated", disc, At("other.medium"), At("source.iso")}, 1},
      {{"erase"}, 2},
      {{"erase", "--emulated", disc, disc, "--now"}, 2},
  };
  for (const auto& c : cases) {
    const CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.arguments) << "\n" << result.err;
  }
  // The cases share one disc, so this one check shows that none of them wrote to it.
  EXPECT_EQ(ReadMediumFile(disc).status, DiscStatus::Empty);
}

}  // namespace
}  // namespace voluminar
