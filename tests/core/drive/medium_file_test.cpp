// The medium file: what it keeps reads back the same, and what no disc can be is refused
// with the line and the reason.

#include "core/drive/medium_file.h"

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

// The values have to form a medium the parser accepts as well as fill the fields: one closed
// session, then an open track that is the last one and stands in session 2, on a disc still
// appendable.
Medium EveryField() {
  Medium m;
  m.drive = DriveModel::Recorder;
  m.type = MediumType::CdRw;
  m.capacity = 359849;
  m.status = DiscStatus::Appendable;
  m.closedSessions = 1;
  m.trayOpen = true;
  m.locked = true;
  m.readSpeed = 7056;
  m.writeSpeed = 1411;
  m.write.writeType = 2;
  m.write.testWrite = true;
  m.write.trackMode = 0;
  m.write.dataBlockType = 12;
  m.write.multiSession = 3;
  m.write.sessionFormat = 0x20;
  m.write.audioPause = 0;
  m.write.subHeader[2] = 8;
  MediumTrack first;
  first.mode = SectorMode::Mode2;
  first.length = 300;
  // Quotes, a backslash and blanks in one name make the writer escape it and the reader undo that;
  // a name cut at a blank or a quote would not read back.
  first.dataFile = "name with \"quotes\" and \\ blanks.bin";
  first.sectorSize = 2336;
  MediumTrack second;
  second.number = 2;
  second.session = 2;
  second.mode = SectorMode::Audio;
  second.start = 11850;
  second.pregap = 150;
  second.length = 20;
  second.open = true;
  second.dataFile = "/abs/audio.bin";
  // The data file also holds the pregap, so block 11850 lies 150 blocks of 2352 bytes into it and
  // the pregap begins at byte 0. A smaller offset would put the pregap before the start of the
  // file, which the parser refuses.
  second.offset = 150 * 2352;
  second.sectorSize = 2352;
  m.tracks = {first, second};
  m.faults.notReadyCount = 4;
  // The second range has equal ends, which must be accepted; only a range running backwards, such
  // as 9 3, is refused.
  m.faults.unreadable = {{1, 2}, {7, 7}};
  m.faults.unwritable = {{11860, 11861}};
  m.faults.refusedOpcodes = {0x52, 0xBE};
  m.faults.delayMs = 25;
  m.sessionAtOnce = false;
  // A pack is 18 bytes, written as 36 hex digits. The first one is given in full, the second only
  // by its first byte.
  m.cdText = {{0x80, 0, 0, 0, 'A', 'l', 'b', 'u', 'm', 0, 0, 0, 0, 0, 0, 0, 0x12, 0xFE}, {0x8F}};
  return m;
}

TEST(MediumFile, EveryFieldReadsBackAsWritten) {
  const std::string text = FormatMedium(EveryField());
  const Medium back = ParseMedium(text);
  // Comparing the two texts covers whatever FormatMedium writes, but a field it left out would be
  // absent from both. The checks below therefore look at single fields in the parsed medium
  // itself.
  EXPECT_EQ(FormatMedium(back), text);
  EXPECT_EQ(back.tracks[0].dataFile, "name with \"quotes\" and \\ blanks.bin");
  EXPECT_EQ(back.tracks[1].pregap, 150u);
  EXPECT_TRUE(back.tracks[1].open);
  EXPECT_EQ(back.faults.refusedOpcodes, (std::vector<uint8_t>{0x52, 0xBE}));
  EXPECT_EQ(back.write.dataBlockType, 12);
  EXPECT_TRUE(back.locked);
  EXPECT_FALSE(back.sessionAtOnce);
  EXPECT_EQ(back.cdText, EveryField().cdText);
}

TEST(MediumFile, WrittenFileReplacesTheOldOneAndCommentsAreSkipped) {
  TempTree tree;
  const std::string path = (tree.Path() / "d.medium").string();
  WriteMediumFile(path, EveryField());
  Medium m = ReadMediumFile(path);
  m.locked = false;
  // Writes over the file that is already there; reading back locked as false shows that the new
  // contents took the place of the old.
  WriteMediumFile(path, m);
  EXPECT_FALSE(ReadMediumFile(path).locked);
  // A comment may fill a line or follow a setting, and blank lines are allowed, even before the
  // version line is complete with its settings. Without a status line the disc counts as empty.
  const Medium hand = ParseMedium("# made by hand\nvoluminar-medium 1   # the format\n\ntype dvd+r\ncapacity 100\n");
  EXPECT_EQ(hand.type, MediumType::DvdPlusR);
  EXPECT_EQ(hand.status, DiscStatus::Empty);
  // A relative data file is looked up beside the medium file, an absolute one is kept as it is,
  // and a medium path without a directory adds nothing.
  EXPECT_EQ(ResolveDataFile("/m/d.medium", "x.bin"), "/m/x.bin");
  EXPECT_EQ(ResolveDataFile("/m/d.medium", "/y/x.bin"), "/y/x.bin");
  EXPECT_EQ(ResolveDataFile("d.medium", "x.bin"), "x.bin");
}

TEST(MediumFile, FilesNoDiscCouldBeAreRefusedWithTheReason) {
  const std::string head = "voluminar-medium 1\ntype cd-r\ncapacity 1000\n";
  // Fills blocks 0 to 99, so a second track starting at 50 overlaps it while one starting at 200
  // is refused only for its session.
  const std::string track1 = "track 1 session 1 mode1 start 0 length 100 file a.iso offset 0 sector 2048\n";
  // Limits are passed narrowly where they can be: start 990 with length 11 ends at 1001 on a disc
  // of 1000 blocks, and a pregap of 5 blocks of 2048 bytes needs 10240 bytes of file before the
  // track where the offset gives 100. The zero byte case passes its length of 12, because a string
  // built from the literal alone would stop at the zero.
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"type cd-r\n", "not a medium file"},
      {"voluminar-medium 2\ntype cd-r\n", "format version"},
      {"voluminar-medium 1\ncapacity 5\n", "no type line"},
      {head + "colour blue\n", "line 4: unknown setting \"colour\""},
      {head + "capacity -1\n", "capacity must be a number"},
      {head + "capacity 99999999999\n", "capacity must be a number"},
      {head + "type cd-x\n", "unknown medium type"},
      {head + "tray ajar\n", "tray must be open or closed"},
      {head + "session-at-once maybe\n", "session-at-once must be yes or no"},
      {head + "cd-text 80000000\n", "a CD-TEXT pack is 36 hex digits"},
      {head + "cd-text 80000000416c62756d0000000000000012zz\n", "a CD-TEXT pack is 36 hex digits"},
      {head + "cd-text -0000000416c62756d000000000000000012f\n", "a CD-TEXT pack is 36 hex digits"},
      {head + "status appendable\nclosed-sessions 1\ntrack 1 session 1 mode1 start 0 length 1 file \"a.iso\n",
       "no closing quote"},
      {head + "status appendable\nclosed-sessions 1\ntrack 1 session 1 mode1 start 0 length 1 sector 2048\n",
       "needs start, length and file"},
      {head + "status appendable\nclosed-sessions 1\ntrack 1 session 1 mode1 start 0 length 1 file a sector 1000\n",
       "sector size"},
      {head + "status appendable\nclosed-sessions 1\n" + track1 +
           "track 2 session 1 mode1 start 50 length 10 file a.iso offset 0 sector 2048\n",
       "overlaps"},
      {head + "status appendable\nclosed-sessions 1\ntrack 1 session 1 mode1 start 990 length 11 file a sector 2048\n",
       "beyond the capacity"},
      {head + "status appendable\nclosed-sessions 0\ntrack 1 session 1 mode1 start 0 length 1 file a open\n" +
           "track 2 session 1 mode1 start 1 length 1 file a\n",
       "only the last track can be open"},
      {head + "status appendable\nclosed-sessions 1\ntrack 2 session 1 mode1 start 0 length 1 file a\n",
       "stands where track 1 belongs"},
      {head + "status appendable\nclosed-sessions 1\n" + track1 +
           "track 2 session 3 mode1 start 200 length 1 file a\n",
       "does not follow"},
      {head + "status empty\n" + track1, "an empty disc holds no tracks"},
      {head + "status complete\nclosed-sessions 0\n" + track1, "every track and session closed"},
      {head + "status appendable\nclosed-sessions 1\ntrack 1 session 1 audio start 0 length 1 file a sector 2048\n",
       "audio blocks are 2352"},
      {"voluminar-medium 1\ntype dvd+r\ncapacity 10\nstatus appendable\nclosed-sessions 1\n"
       "track 1 session 1 audio start 0 length 1 file a sector 2352\n",
       "DVD tracks are Mode 1"},
      {head + "status appendable\nclosed-sessions 1\ntrack 1 session 1 mode1 start 10 pregap 5 length 1 file a "
              "offset 100 sector 2048\n",
       "before the start of its data file"},
      // An offset so large that the byte of any block past it overflows a file position.
      {head + "status appendable\nclosed-sessions 1\ntrack 1 session 1 mode1 start 0 length 1 file a "
              "offset 9223372036854775807 sector 2048\n",
       "line 6: data offset must be a number up to 4611686018427387904"},
      {"voluminar-medium 1\ntype cd-rom\ncapacity 10\n", "a pressed disc is complete"},
      {head + "fault unreadable 9 3\n", "a block range"},
      {head + "fault refuse zz\n", "opcode (hex)"},
      {head + "fault melt\n", "unknown fault"},
      {head + "locked maybe\n", "yes or no"},
      {head + "write-parameters type 1 colour 2\n", "unknown write parameter"},
      {head + std::string("type cd-r\0x\n", 12), "zero byte"},
  };
  for (const auto& c : cases) {
    try {
      ParseMedium(c.text);
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const MediumFileError& error) {
      // The reason need only be part of the message, yet it must be the right one: a text refused
      // for some other mistake fails here.
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

TEST(MediumFile, HostileSizesAreRefusedBeforeTheyCostMemory) {
  std::string many = "voluminar-medium 1\ntype cd-r\ncapacity 1000\n";
  // Each of these lines is well formed by itself; it is the 1100 of them together that must be
  // refused.
  for (int i = 0; i < 1100; ++i) many += "fault refuse 12\n";
  EXPECT_THROW(ParseMedium(many), MediumFileError);
  EXPECT_THROW(ParseMedium(std::string(kMaxMediumFileBytes + 1, '#')), MediumFileError);
}

}  // namespace
}  // namespace voluminar::test
