// The emulated drive's replies to what the program sends, per medium, and a disc burned,
// closed, reopened, erased and failed on purpose.

#include "core/drive/emulated_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "core/drive/medium_create.h"
#include "core/writer/edc_ecc.h"
#include "core/drive/emulated_drive_support.h"
#include "support/ecma130_check.h"
#include "support/image_fixtures.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file) { return ReadFileBytes(file); }
// The EDC in a sector is stored low byte first. The casts to uint32_t keep a high byte of 0x80 or
// more from being shifted into the sign bit of an int.
uint32_t ReadLe32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
// Takes the whole buffer, fill bytes included, so a transfer that stopped short shows up as a
// difference.
std::string Text(const DriveAnswer& answer) { return std::string(answer.data.begin(), answer.data.end()); }

// The medium file is what the tests share with a drive. A test writes it, opens a drive on it,
// sends commands and then looks at the replies, at the file, or at a second drive opened on the
// same file. Each test has its own tree, so nothing carries over from one test to the next.
class EmulatedDriveTest : public ::testing::Test {
 protected:
  std::string MediumPath(const std::string& name = "disc.medium") { return (tree_.Path() / name).string(); }

  // The file must exist before Open, which throws for a missing one. Calling this again with the
  // same name replaces the medium file under the same path.
  std::unique_ptr<EmulatedDrive> Blank(MediumType type, const std::string& name = "disc.medium") {
    WriteMediumFile(MediumPath(name), MakeBlankMedium(type));
    return EmulatedDrive::Open(MediumPath(name));
  }

  // An ISO 9660 image of a small tree, made by xorriso.
  fs::path MakeIso() {
    const fs::path source = tree_.Folder("source");
    MakeSampleTree(source, true);
    const fs::path iso = tree_.Path() / "disc.iso";
    XorrisoMkisofs({}, source, iso);
    return iso;
  }

  // Without a type an ISO becomes a CD-ROM; a DVD-ROM has to be asked for. The sectors are not
  // copied: the drive goes on reading the image file, so the image must stay in place while the
  // drive is used.
  std::unique_ptr<EmulatedDrive> Pressed(const fs::path& image, std::optional<MediumType> type = std::nullopt) {
    WriteMediumFile(MediumPath(), MakePressedMedium(MediumPath(), image.string(), type));
    return EmulatedDrive::Open(MediumPath());
  }

  // Reads the file, changes it and writes it back whole. A drive that is already open takes the
  // new contents into account from its next command on, so faults can be added after opening. It
  // works on the default name, not on a medium made under another one.
  void EditMedium(const std::function<void(Medium&)>& edit) {
    Medium medium = ReadMediumFile(MediumPath());
    edit(medium);
    WriteMediumFile(MediumPath(), medium);
  }

  // A test's local drives are destroyed before this member of the fixture, so the files are still
  // there when a drive goes away.
  TempTree tree_;
};

// ---------------------------------------------------------------------------------------------
// What the program reads per medium: profile, disc status and erasable bit, capacity, write
// capabilities, DVD book type.

struct MediumCase {
  MediumType type;
  uint16_t profile;
  uint8_t discInfoByte2;  // erasable bit, last session state, disc status
  int bookType;           // -1: READ DVD STRUCTURE refuses (a CD)
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// MediumCase. Failures then name the medium and do not dump the struct's bytes.
void PrintTo(const MediumCase& c, std::ostream* out) { *out << MediumTypeName(c.type); }

class EmulatedMediumTest : public EmulatedDriveTest, public ::testing::WithParamInterface<MediumCase> {};

TEST_P(EmulatedMediumTest, BlankDiscAnswersAsItsKind) {
  const MediumCase& c = GetParam();
  auto drive = Blank(c.type);
  EXPECT_EQ(TestUnitReady(*drive).Sense(), "good");
  const DriveAnswer profile = Profile(*drive);
  ASSERT_TRUE(profile.Good());
  // The current profile is in bytes 6 and 7 of the 8-byte header that starts a GET CONFIGURATION
  // reply.
  EXPECT_EQ(profile.Be16(6), c.profile);
  // The profile list names every profile of a recorder, the current one marked.
  const uint8_t listLength = profile.data[11];
  // The profile list follows its own 4-byte header, whose last byte, 11, holds the list's length.
  // Entries take 4 bytes: the profile number, then a byte whose bit 0 marks the current one. A
  // length of 8 means entries at 12 and 16. A profile missing from the list leaves marked false,
  // so the check below covers both presence and mark.
  bool marked = false;
  for (std::size_t at = 12; at < 12u + listLength; at += 4)
    if (profile.Be16(at) == c.profile) marked = (profile.data[at + 2] & 1) != 0;
  EXPECT_TRUE(marked);

  const DriveAnswer info = DiscInformation(*drive);
  ASSERT_TRUE(info.Good());
  EXPECT_EQ(info.data[2], c.discInfoByte2);
  EXPECT_EQ(info.data[4], 1);  // the one empty session

  const DriveAnswer track = TrackInformation(*drive, 1);
  ASSERT_TRUE(track.Good());
  EXPECT_EQ(track.Be32(8), 0u);                              // start
  EXPECT_EQ(track.Be32(12), 0u);                             // next writable address
  EXPECT_EQ(track.Be32(16), DefaultCapacity(c.type));        // free blocks
  EXPECT_EQ(track.data[7] & 1, 1);                           // NWA valid
  EXPECT_EQ(track.data[6] & 0x40, 0x40);                     // blank

  const DriveAnswer capacity = Capacity(*drive);
  ASSERT_TRUE(capacity.Good());
  EXPECT_EQ(capacity.Be32(0), 0u) << "a blank disc has no last block to back up";
  EXPECT_EQ(capacity.Be32(4), 2048u);

  const DriveAnswer page = ModeSense2A(*drive);
  ASSERT_TRUE(page.Good());
  EXPECT_EQ(page.data[8], 0x2A);
  // The 8 is the mode header before the page; the number added to it is the offset within page 2A.
  // Bits 0, 1 and 4 of its byte 3 stand for writing CD-R, CD-RW and DVD-R.
  EXPECT_EQ(page.data[8 + 3] & 0x13, 0x13) << "a recorder writes CD-R, CD-RW and DVD-R";
  // Bytes 18 and 19 of the page hold the highest write speed, which a reader reports as 0.
  EXPECT_GT(ReadBigEndian16(page.data.data() + 8 + 18), 0);

  const DriveAnswer dvd = DvdStructure(*drive);
  // 5/30/02 means the medium's format does not suit the command. On a DVD the book type is the
  // high half of byte 4, the first byte after the 4-byte reply header.
  if (c.bookType < 0) {
    EXPECT_EQ(dvd.Sense(), "5/30/02");
  } else {
    ASSERT_TRUE(dvd.Good());
    EXPECT_EQ(dvd.data[4] >> 4, c.bookType);
  }
}

// In the third column the low bits are 0 because the disc and its session are empty; 0x10 is the
// erasable bit, set for the two rewritable media. The last column holds the book type: 2 for
// DVD-R, 10 for DVD+R, 9 for DVD+RW.
INSTANTIATE_TEST_SUITE_P(Media, EmulatedMediumTest,
                         ::testing::Values(MediumCase{MediumType::CdR, 0x0009, 0x00, -1},
                                           MediumCase{MediumType::CdRw, 0x000A, 0x10, -1},
                                           MediumCase{MediumType::DvdMinusR, 0x0011, 0x00, 2},
                                           MediumCase{MediumType::DvdPlusR, 0x001B, 0x00, 10},
                                           MediumCase{MediumType::DvdPlusRw, 0x001A, 0x10, 9}));

// Both cases are "medium not present", told apart by the last sense byte: 01 with the tray closed,
// 02 with it open.
TEST_F(EmulatedDriveTest, EmptyDriveAndOpenTrayHaveNoProfileAndAreNotReady) {
  auto drive = Blank(MediumType::None);
  // Ask fills the buffer with 0xEE, so a zero here was written by the drive: the command answers
  // even without a disc.
  EXPECT_EQ(Profile(*drive).Be16(6), 0);
  EXPECT_EQ(TestUnitReady(*drive).Sense(), "2/3A/01");
  EXPECT_EQ(DiscInformation(*drive).Sense(), "2/3A/01");

  auto cd = Blank(MediumType::CdR, "cd.medium");
  ASSERT_TRUE(StartStop(*cd, false).Good());
  EXPECT_EQ(TestUnitReady(*cd).Sense(), "2/3A/02");
  EXPECT_EQ(Profile(*cd).Be16(6), 0);
  // This polls for media events. The event follows a 4-byte header, and its second byte, 5, has
  // bit 0 for an open tray and bit 1 for a disc present: 0x01 here, 0x02 after loading.
  const DriveAnswer event = Ask(*cd, {0x4A, 1, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8);
  ASSERT_TRUE(event.Good());
  EXPECT_EQ(event.data[5], 0x01) << "tray open, no medium";
  const DriveAnswer mechanism = Ask(*cd, {0xBD, 0, 0, 0, 0, 0, 0, 0, 0, 48, 0, 0}, 48);
  EXPECT_EQ(mechanism.data[1] & 0x10, 0x10) << "door open";
  ASSERT_TRUE(StartStop(*cd, true).Good());
  EXPECT_EQ(TestUnitReady(*cd).Sense(), "good");
  EXPECT_EQ(Ask(*cd, {0x4A, 1, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8).data[5], 0x02);
}

TEST_F(EmulatedDriveTest, AReaderNeitherListsNorTakesRecordableProfilesOrWrites) {
  // The drive model is part of the medium file, so it has to be set before the file is written and
  // opened.
  WriteMediumFile(MediumPath(), [] {
    Medium m = MakeBlankMedium(MediumType::CdR);
    m.drive = DriveModel::Reader;
    return m;
  }());
  auto drive = EmulatedDrive::Open(MediumPath());
  const DriveAnswer profile = Profile(*drive);
  EXPECT_EQ(profile.Be16(6), 0x0008);
  // Two entries of 4 bytes each.
  EXPECT_EQ(profile.data[11], 8) << "DVD-ROM and CD-ROM only";
  const DriveAnswer page = ModeSense2A(*drive);
  EXPECT_EQ(page.data[8 + 3], 0);
  EXPECT_EQ(ReadBigEndian16(page.data.data() + 8 + 18), 0);
  // MODE SELECT is a command a reader knows, so the refusal is about the parameter list, 26. The
  // write commands below do not exist for it, hence 20, an invalid operation code.
  EXPECT_EQ(SetWriteParameters(*drive, 8, 4, false, true).Sense(), "5/26/00");
  EXPECT_EQ(Write10(*drive, 0, 1, std::vector<uint8_t>(2048)).Sense(), "5/20/00");
  EXPECT_EQ(BlankDisc(*drive).Sense(), "5/20/00");
}

// Lock and tray state are kept in the medium file and not in the object. The second drive
// therefore sees the lock the first one set, and the first one's unlock lets the second eject.
TEST_F(EmulatedDriveTest, EjectWhileLockedIsRefusedAndTheLockOutlivesTheDriveObject) {
  auto drive = Blank(MediumType::CdR);
  ASSERT_TRUE(Lock(*drive, true).Good());
  auto again = EmulatedDrive::Open(MediumPath());
  EXPECT_EQ(StartStop(*again, false).Sense(), "5/53/02");
  // Bit 1 of byte 6 in the page is the lock state.
  EXPECT_EQ(ModeSense2A(*again).data[8 + 6] & 0x02, 0x02) << "page 2A shows the lock";
  EXPECT_EQ(TestUnitReady(*drive).Sense(), "good");
  ASSERT_TRUE(Lock(*drive, false).Good());
  EXPECT_TRUE(StartStop(*again, false).Good());
  EXPECT_TRUE(ReadMediumFile(MediumPath()).trayOpen);
}

// ---------------------------------------------------------------------------------------------
// Allocation lengths: a reply is cut at them, odd ones included; nothing beyond is touched.

TEST_F(EmulatedDriveTest, RepliesStopAtTheAllocationLength) {
  // A DVD is needed here because READ DVD STRUCTURE is refused on a CD.
  auto drive = Blank(MediumType::DvdPlusR);
  struct Case {
    // The list does not own its bytes. They live as long as the cases array that is initialised
    // with them, so a Case must not be kept beyond it.
    std::initializer_list<uint8_t> cdb;
    uint32_t buffer;
    uint32_t expected;
  };
  const Case cases[] = {
      {{0x12, 0, 0, 0, 36, 0}, 254, 36},                       // INQUIRY as the program asks it
      {{0x12, 0, 0, 0, 35, 0}, 254, 35},                       // an odd length
      {{0x12, 0, 0, 0, 5, 0}, 254, 5},
      {{0xAD, 0, 0, 0, 0, 0, 0, 0, 0, 21, 0, 0}, 22, 21},      // READ DVD STRUCTURE 21
      {{0xAD, 0, 0, 0, 0, 0, 0, 0, 0, 22, 0, 0}, 22, 22},
      {{0x51, 0, 0, 0, 0, 0, 0, 0, 7, 0}, 34, 7},              // disc information, short
      {{0x46, 2, 0, 0, 0, 0, 0, 0, 9, 0}, 114, 9},             // profile, cut inside the list
      {{0x5A, 0x08, 0x2A, 0, 0, 0, 0, 0, 13, 0}, 440, 13},     // page 2A, cut
      {{0x12, 0, 0, 0, 36, 0}, 20, 20},                         // a buffer smaller still
  };
  for (const Case& c : cases) {
    const DriveAnswer answer = Ask(*drive, c.cdb, c.buffer);
    ASSERT_TRUE(answer.Good()) << "opcode " << int(*c.cdb.begin());
    // The count is the smallest of the allocation length, the buffer and what the drive has to
    // say. Allocation length 36 gives 36 bytes in a buffer of 254, but 20 in a buffer of 20.
    EXPECT_EQ(answer.outcome.transferred, c.expected) << "opcode " << int(*c.cdb.begin());
    // Whatever lies past the count must still hold the fill byte from Ask. When the buffer is
    // filled completely the loop has nothing to check.
    for (std::size_t i = c.expected; i < c.buffer; ++i) ASSERT_EQ(answer.data[i], 0xEE) << "byte " << i;
  }
  const DriveAnswer inquiry = Ask(*drive, {0x12, 0, 0, 0, 36, 0}, 36);
  // 5 is the peripheral device type of CD and DVD drives.
  EXPECT_EQ(inquiry.data[0], 0x05);
  EXPECT_EQ(std::string(inquiry.data.begin() + 8, inquiry.data.begin() + 16), "VOLUMINR");
}

TEST_F(EmulatedDriveTest, WrongCommandsGetTheirSense) {
  auto drive = Blank(MediumType::CdR);
  EXPECT_EQ(Ask(*drive, {0xFF, 0, 0, 0, 0, 0}).Sense(), "5/20/00");
  EXPECT_EQ(Ask(*drive, {0x46, 3, 0, 0, 0, 0, 0, 0, 8, 0}, 8).Sense(), "5/24/00");  // RT 3
  // A blank disc has its one empty track, number 1, so track 7 is an invalid field and not a
  // missing medium.
  EXPECT_EQ(TrackInformation(*drive, 7).Sense(), "5/24/00");
  EXPECT_EQ(ReadToc(*drive, 0, true).Sense(), "5/24/00") << "a blank disc has no TOC";
  EXPECT_EQ(Read10(*drive, 0, 1).Sense(), "5/21/00");
  // 0x3F asks for the mode pages together and 0xC0 for their saved values, which the drive does
  // not keep: 39 is "saving parameters not supported". This must stay the last failing command
  // before REQUEST SENSE, which is expected to return its sense.
  EXPECT_EQ(Ask(*drive, {0x5A, 0x08, 0x3F | 0xC0, 0, 0, 0, 0, 1, 0, 0}, 256).Sense(), "5/39/00");
  // REQUEST SENSE gives the last error once.
  const DriveAnswer sense = Ask(*drive, {0x03, 0, 0, 0, 18, 0}, 18);
  // Byte 2 is the sense key and byte 12 the additional code. Reading them clears them, so the
  // second request gives key 0.
  EXPECT_EQ(sense.data[2], 5);
  EXPECT_EQ(sense.data[12], 0x39);
  EXPECT_EQ(Ask(*drive, {0x03, 0, 0, 0, 18, 0}, 18).data[2], 0);
}

// ---------------------------------------------------------------------------------------------
// A CD-ROM and a DVD-ROM pressed from an ISO made by xorriso.

TEST_F(EmulatedDriveTest, CdRomFromAnIsoReadsBackItsBytesAndGenuineRawSectors) {
  const fs::path iso = MakeIso();
  const std::string bytes = Slurp(iso);
  // The division drops a remainder, but an image that did not end on a whole block would fail the
  // comparison of all bytes below.
  const auto blocks = static_cast<uint32_t>(bytes.size() / 2048);
  auto drive = Pressed(iso);

  // What QEMU's drives answer for the same image: capacity, TOC, disc information.
  const DriveAnswer capacity = Capacity(*drive);
  // READ CAPACITY gives the address of the last block, not the number of blocks.
  EXPECT_EQ(capacity.Be32(0), blocks - 1);
  EXPECT_EQ(Profile(*drive).Be16(6), 0x0008);
  const DriveAnswer msf = ReadToc(*drive, 0, true);
  ASSERT_TRUE(msf.Good());
  // The length leaves out its own 2 bytes: 2 for the first and last track number and 8 each for
  // track 1 and the lead-out make 18.
  EXPECT_EQ(msf.Be16(0), 18);
  EXPECT_EQ(msf.data[2], 1);
  EXPECT_EQ(msf.data[3], 1);
  EXPECT_EQ(msf.data[5], 0x14);
  EXPECT_EQ(msf.data[6], 1);
  EXPECT_EQ(std::vector<uint8_t>(msf.data.begin() + 8, msf.data.begin() + 12), (std::vector<uint8_t>{0, 0, 2, 0}));
  EXPECT_EQ(msf.data[14], 0xAA);
  // Times count from 150 frames before block 0, with 75 frames to the second and 4500 to the
  // minute. 1000 blocks put the lead-out at frame 1150, which is 0:15:25. The TOC has these in
  // binary, while the sector headers further down have them in BCD.
  const uint32_t leadOut = blocks + 150;
  EXPECT_EQ(std::vector<uint8_t>(msf.data.begin() + 16, msf.data.begin() + 20),
            (std::vector<uint8_t>{0, uint8_t(leadOut / 4500), uint8_t(leadOut / 75 % 60), uint8_t(leadOut % 75)}));
  const DriveAnswer lba = ReadToc(*drive, 0, false);
  EXPECT_EQ(lba.Be32(8), 0u);
  EXPECT_EQ(lba.Be32(16), blocks);
  const DriveAnswer info = DiscInformation(*drive);
  // Byte 2 packs two states: 2 in bits 0 and 1 for a complete disc, 3 in bits 2 and 3 for a
  // complete session, together 0x0E. Bit 4 stays clear because the disc cannot be erased.
  EXPECT_EQ(std::vector<uint8_t>(info.data.begin(), info.data.begin() + 8),
            (std::vector<uint8_t>{0x00, 0x20, 0x0E, 0x01, 0x01, 0x01, 0x01, 0x20}));
  const DriveAnswer full = ReadToc(*drive, 2, true);
  ASSERT_TRUE(full.Good());
  // Four entries of 11 bytes, and the 2 bytes for the first and last session number.
  EXPECT_EQ(full.Be16(0), 2 + 4 * 11) << "A0, A1, A2 and track 1";

  // READ(10) in chunks of 25 blocks, as the backup reads, gives the image's bytes.
  std::string read;
  for (uint32_t at = 0; at < blocks; at += 25) {
    // The last chunk takes what is left: 60 blocks are read as 25, 25 and 10. Asking for more
    // would run past the end and fail.
    const auto count = static_cast<uint16_t>(std::min<uint32_t>(25, blocks - at));
    const DriveAnswer chunk = Read10(*drive, at, count);
    ASSERT_TRUE(chunk.Good()) << at;
    read.append(chunk.data.begin(), chunk.data.end());
  }
  // Compared as a bool, so a mismatch does not print the whole image.
  EXPECT_TRUE(read == bytes);
  EXPECT_EQ(Read10(*drive, blocks, 1).Sense(), "5/21/00");
  // Starts two blocks before the end and asks for four: the first two arrive and the command still
  // ends in an error.
  const DriveAnswer across = Read10(*drive, blocks - 2, 4);
  EXPECT_EQ(across.Sense(), "5/21/00");
  EXPECT_EQ(across.outcome.transferred, 2u * 2048) << "the blocks before the end were given";

  // READ CD: user data as READ(10); raw sectors with BCD headers, EDC and ECC.
  const DriveAnswer user = ReadCd(*drive, 16, 2, 0x10, 2048);
  ASSERT_TRUE(user.Good());
  EXPECT_EQ(Text(user), bytes.substr(16 * 2048, 2 * 2048));
  // Block 0, block 16, where the ISO's volume descriptors begin, and the last block.
  for (uint32_t at : {0u, 16u, blocks - 1}) {
    // 0xF8 selects sync, headers, user data and EDC/ECC, which together are the whole 2352-byte
    // sector.
    const DriveAnswer raw = ReadCd(*drive, at, 1, 0xF8, 2352);
    ASSERT_TRUE(raw.Good());
    EXPECT_EQ(CheckRawSector(raw.data.data()), "") << "block " << at;
    // The header holds the block's address plus 150. Block 16 is frame 166, or 00:02:16, so byte
    // 14 reads 0x16 in BCD.
    const uint32_t a = at + 150;
    EXPECT_EQ(raw.data[12], ToBcd(static_cast<int>(a / 4500)));
    EXPECT_EQ(raw.data[13], ToBcd(static_cast<int>(a / 75 % 60)));
    EXPECT_EQ(raw.data[14], ToBcd(static_cast<int>(a % 75)));
    EXPECT_EQ(raw.data[15], 1);
    // User data follows 12 bytes of sync and 4 of header, and so runs from byte 16 up to 2064.
    EXPECT_EQ(std::string(raw.data.begin() + 16, raw.data.begin() + 2064), bytes.substr(at * 2048, 2048));
  }
  // Sync and header with the user data, header alone; impossible field sets refused.
  EXPECT_EQ(ReadCd(*drive, 16, 1, 0xB0, 2064).outcome.transferred, 2064u);
  EXPECT_EQ(ReadCd(*drive, 16, 1, 0x20, 4).outcome.transferred, 4u);
  EXPECT_EQ(ReadCd(*drive, 16, 1, 0x90, 2060).Sense(), "5/24/00");  // sync without header
  // The sixth argument is the expected sector type: 1 is audio, 2 is Mode 1. A sector of another
  // type is refused, not converted.
  EXPECT_EQ(ReadCd(*drive, 16, 1, 0x10, 2048, 1).Sense(), "5/64/00") << "asked for audio";
  EXPECT_TRUE(ReadCd(*drive, 16, 1, 0x10, 2048, 2).Good());

  // Nothing writes a pressed disc.
  EXPECT_EQ(Write10(*drive, blocks, 1, std::vector<uint8_t>(2048)).Sense(), "5/30/05");
  EXPECT_EQ(BlankDisc(*drive).Sense(), "5/30/05");
}

// A command reads its blocks from the data file together: what it gives must still be what
// block-by-block reads give, up to a data file that ends inside a block.
TEST_F(EmulatedDriveTest, ManyBlocksAtOnceGiveWhatSingleBlocksGiveUpToADataFileCutShort) {
  const fs::path iso = MakeIso();
  const std::string bytes = Slurp(iso);
  const auto blocks = static_cast<uint32_t>(bytes.size() / 2048);
  // Keeps blocks 16 to 35, read next, clear of the last five, which are read after the cut.
  ASSERT_GT(blocks, 40u);
  auto drive = Pressed(iso);

  // 0xB0 selects sync, header and user data: 12 + 4 + 2048 = 2064 bytes a block. These are the
  // first 2064 bytes of the raw sector, so a prefix of each single raw read must match its slice
  // of the joint read.
  const DriveAnswer headed = ReadCd(*drive, 16, 20, 0xB0, 2064);
  ASSERT_TRUE(headed.Good());
  for (uint32_t i = 0; i < 20; ++i) {
    const DriveAnswer raw = ReadCd(*drive, 16 + i, 1, 0xF8, 2352);
    ASSERT_TRUE(raw.Good());
    EXPECT_TRUE(std::equal(raw.data.begin(), raw.data.begin() + 2064, headed.data.begin() + i * 2064)) << 16 + i;
  }

  // The image loses its last blocks but for 100 bytes of the third from the end.
  fs::resize_file(iso, (blocks - 3) * uintmax_t{2048} + 100);
  // What should come back from the fifth block before the end on: two whole blocks and the 100
  // bytes left of the third, which the next line pads with zeros to a full block.
  std::string kept = bytes.substr((blocks - 5) * 2048, 2 * 2048 + 100);
  kept.resize(3 * 2048, '\0');
  const DriveAnswer user = Read10(*drive, blocks - 5, 5);
  // The block cut in two still counts as given; the error belongs to the first block with no bytes
  // left, the second from the end.
  EXPECT_EQ(user.Sense(), "3/11/00");
  ASSERT_EQ(user.outcome.transferred, 3u * 2048);
  // Bytes 3 to 6 of the sense hold the address of the block that failed.
  EXPECT_EQ(ReadBigEndian32(user.outcome.sense.data() + 3), blocks - 2);
  EXPECT_TRUE(std::string(user.data.begin(), user.data.begin() + 3 * 2048) == kept);
  // Raw sectors are built around the user data, so even the zero-padded block must carry a valid
  // EDC and ECC.
  const DriveAnswer raw = ReadCd(*drive, blocks - 5, 5, 0xF8, 2352);
  EXPECT_EQ(raw.Sense(), "3/11/00");
  ASSERT_EQ(raw.outcome.transferred, 3u * 2352);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint8_t* sector = raw.data.data() + i * 2352;
    EXPECT_EQ(CheckRawSector(sector), "") << i;
    EXPECT_TRUE(std::string(sector + 16, sector + 2064) == kept.substr(i * 2048, 2048)) << i;
  }
}

TEST_F(EmulatedDriveTest, DvdRomFromAnIsoIsOneTrackOfBookTypeZero) {
  const fs::path iso = MakeIso();
  auto drive = Pressed(iso, MediumType::DvdRom);
  EXPECT_EQ(Profile(*drive).Be16(6), 0x0010);
  const DriveAnswer dvd = DvdStructure(*drive);
  EXPECT_EQ(dvd.data[4] >> 4, 0);
  EXPECT_EQ(DiscInformation(*drive).data[2] & 0x10, 0) << "not erasable: shown as DVD-ROM";
  // READ CD is a command for CDs; on a DVD the medium's format is refused, and READ(10) is the way
  // to the same block.
  EXPECT_EQ(ReadCd(*drive, 0, 1, 0x10, 2048).Sense(), "5/30/02");
  const DriveAnswer block = Read10(*drive, 16, 1);
  ASSERT_TRUE(block.Good());
  EXPECT_EQ(Text(block), Slurp(iso).substr(16 * 2048, 2048));
}

// A cue sheet of a Mode 1 track and an audio track with a 2-second gap in one .bin.
TEST_F(EmulatedDriveTest, MixedCdFromACueSheetKeepsTrackModesAndAudioAsStored) {
  // The .bin holds 300 data sectors and then 450 of audio, 750 in all. In the cue sheet 00:04:00
  // is sector 4 x 75 = 300, where the gap begins, and 00:06:00 is sector 450, where track 2 proper
  // begins. The first audio byte is therefore at LBA 300.
  const fs::path bin = tree_.Path() / "mixed.bin";
  WriteSectors(bin, 0, SectorFormat::Mode1Raw, std::string(300 * 2048, 'D'));
  std::string audio(450 * 2352, '\0');
  // The pattern repeats every 256 bytes and 2352 is no multiple of that, so neighbouring sectors
  // differ and a read one sector off is noticed.
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>(i * 7);
  {
    // The block closes the stream, which flushes it, before the image is pressed. Append mode puts
    // the audio after the data sectors.
    std::ofstream out(bin, std::ios::binary | std::ios::app);
    out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
  }
  tree_.File("mixed.cue", "FILE \"mixed.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                          "  TRACK 02 AUDIO\r\n    INDEX 00 00:04:00\r\n    INDEX 01 00:06:00\r\n");
  auto drive = Pressed(tree_.Path() / "mixed.cue");

  const DriveAnswer toc = ReadToc(*drive, 0, false);
  ASSERT_TRUE(toc.Good());
  EXPECT_EQ(toc.data[3], 2);
  EXPECT_EQ(toc.data[5], 0x14);
  // Entries start at bytes 4, 12 and 20 for track 1, track 2 and the lead-out, with the control
  // byte second and the address in the last four. 0x14 is a data track, 0x10 an audio track.
  EXPECT_EQ(toc.data[13], 0x10) << "audio";
  EXPECT_EQ(toc.Be32(16), 450u);
  EXPECT_EQ(toc.Be32(24), 750u) << "lead-out";
  // Track information counts the gap to the track it leads into; the TOC points past it.
  const DriveAnswer first = TrackInformation(*drive, 1);
  EXPECT_EQ(first.Be32(8), 0u);
  EXPECT_EQ(first.Be32(24), 300u) << "track 1 ends where track 2's gap begins";
  EXPECT_EQ(first.data[6] & 0x0F, 1);
  const DriveAnswer second = TrackInformation(*drive, 2);
  EXPECT_EQ(second.Be32(8), 300u) << "track 2 begins with its gap";
  EXPECT_EQ(second.Be32(24), 450u);
  EXPECT_EQ(second.data[5] & 0x0C, 0) << "audio";
  const struct {
    uint32_t lba;
    uint8_t track;
  } byAddress[] = {{0, 1}, {299, 1}, {300, 2}, {449, 2}, {749, 2}};
  for (const auto& c : byAddress) {
    // Byte 1 is 0 here, so the number is an address and not a track. Two address bytes are enough
    // for the values in the table. 300 and 449 lie in the gap and still belong to track 2.
    const DriveAnswer info = Ask(*drive, {0x52, 0, 0, 0, B(c.lba, 8), B(c.lba, 0), 0, 0, 38, 0}, 38);
    EXPECT_EQ(info.data[2], c.track) << "LBA " << c.lba;
  }

  const DriveAnswer sound = ReadCd(*drive, 450, 2, 0xF8, 2352);
  ASSERT_TRUE(sound.Good());
  // LBA 450 is audio sector 150, because the audio begins at LBA 300.
  EXPECT_TRUE(Text(sound) == audio.substr(150 * 2352, 2 * 2352));
  // An audio sector is user data throughout, so flag 0x10 yields 2352 bytes here and not 2048.
  const DriveAnswer gap = ReadCd(*drive, 300, 1, 0x10, 2352);
  ASSERT_TRUE(gap.Good());
  EXPECT_TRUE(Text(gap) == audio.substr(0, 2352));
  EXPECT_EQ(Read10(*drive, 450, 1).Sense(), "5/64/00") << "READ(10) refuses audio";
  EXPECT_EQ(DiscInformation(*drive).data[8], 0x00);
}

// ---------------------------------------------------------------------------------------------
// Recording: at the next writable address only, closing, and what a restart finds.

std::vector<uint8_t> Pattern(std::size_t blocks, uint8_t seed) {
  // Each byte depends on its block, its place and the seed, modulo 256. With seed 3, byte 2048 is
  // 1 x 31 + 3 + 2048 % 251 = 74. A block at the wrong address or from another burn therefore does
  // not match.
  std::vector<uint8_t> data(blocks * 2048);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 2048 * 31 + seed + i % 251);
  return data;
}

TEST_F(EmulatedDriveTest, BurnedCdRSurvivesARestartAsAClosedDisc) {
  auto drive = Blank(MediumType::CdR);
  ASSERT_TRUE(SetWriteParameters(*drive, 8, 4, false, true).Good());
  ASSERT_EQ(TrackInformation(*drive, 1).Be32(12), 0u);
  const std::vector<uint8_t> data = Pattern(45, 3);
  // The next writable address is 0, so a write at 5 is refused. It must leave that address alone,
  // since the write at 0 that follows has to succeed.
  EXPECT_EQ(Write10(*drive, 5, 20, {data.begin(), data.begin() + 20 * 2048}).Sense(), "5/21/02");
  ASSERT_TRUE(Write10(*drive, 0, 20, {data.begin(), data.begin() + 20 * 2048}).Good());
  ASSERT_TRUE(Write10(*drive, 20, 20, {data.begin() + 20 * 2048, data.begin() + 40 * 2048}).Good());
  ASSERT_TRUE(Write10(*drive, 40, 5, {data.begin() + 40 * 2048, data.end()}).Good());
  // Block 44 was just written; a CD-R cannot take it again.
  EXPECT_EQ(Write10(*drive, 44, 1, std::vector<uint8_t>(2048)).Sense(), "5/21/02");

  const DriveAnswer open = TrackInformation(*drive, 1);
  EXPECT_EQ(open.Be32(12), 45u) << "next writable address";
  // Bits 0 and 1 hold 1 for the disc and bits 2 and 3 hold 1 for its last session, together 0x05.
  EXPECT_EQ(DiscInformation(*drive).data[2], 0x05) << "incomplete session, incomplete disc";
  ASSERT_TRUE(Ask(*drive, {0x35, 2, 0, 0, 0, 45, 0, 0, 5, 0}).Good());
  // The track is closed first and the session after it. The parameters set above call this the
  // last session, so closing it also finishes the disc.
  ASSERT_TRUE(CloseTrackOrSession(*drive, false, 1).Good());
  ASSERT_TRUE(CloseTrackOrSession(*drive, true, 1).Good());
  // Destroys the drive first, so what the new one reports can come from the files alone.
  drive.reset();

  auto restarted = EmulatedDrive::Open(MediumPath());
  const DriveAnswer info = DiscInformation(*restarted);
  EXPECT_EQ(info.data[2], 0x0E) << "complete";
  EXPECT_EQ(Capacity(*restarted).Be32(0), 44u);
  const DriveAnswer toc = ReadToc(*restarted, 0, false);
  EXPECT_EQ(toc.Be32(16), 45u);
  const DriveAnswer read = Read10(*restarted, 0, 45);
  ASSERT_TRUE(read.Good());
  EXPECT_TRUE(read.data == data);
  const DriveAnswer raw = ReadCd(*restarted, 44, 1, 0xF8, 2352);
  EXPECT_EQ(CheckRawSector(raw.data.data()), "");
  // 45 would be the next address in an open track, but a finished disc takes no more blocks.
  EXPECT_EQ(Write10(*restarted, 45, 1, std::vector<uint8_t>(2048)).Sense(), "5/21/02");
  EXPECT_EQ(TrackInformation(*restarted, 1).Be32(16), 0u) << "a closed track has no free blocks";
}

TEST_F(EmulatedDriveTest, ASessionLeftOpenForMoreMakesTheNextStartAfterTheSessionGap) {
  auto drive = Blank(MediumType::CdR);
  // The last argument false allows another session, so closing this one leaves the disc
  // appendable.
  ASSERT_TRUE(SetWriteParameters(*drive, 8, 4, false, false).Good());
  ASSERT_TRUE(Write10(*drive, 0, 10, Pattern(10, 1)).Good());
  ASSERT_TRUE(CloseTrackOrSession(*drive, false, 1).Good());
  ASSERT_TRUE(CloseTrackOrSession(*drive, true, 1).Good());
  const DriveAnswer info = DiscInformation(*drive);
  // Disc status 1 with session state 0: the drive already counts the empty second session, which
  // is why byte 4 gives 2 sessions and byte 5 gives track 2 as the first track in the last one.
  EXPECT_EQ(info.data[2], 0x01) << "appendable, next session empty";
  EXPECT_EQ(info.data[4], 2);
  EXPECT_EQ(info.data[5], 2);
  const DriveAnswer next = TrackInformation(*drive, 2);
  ASSERT_TRUE(next.Good());
  // 11400 blocks go to the first session's lead-out (6750), the next lead-in (4500) and its
  // pre-gap (150), so the second session starts at 11410.
  EXPECT_EQ(next.Be32(8), 10u + 11400u);
  EXPECT_EQ(next.data[3], 2) << "session 2";
  // Mode 2 Form 1 data in the second session, read back through READ(10) and as raw XA.
  ASSERT_TRUE(SetWriteParameters(*drive, 10, 4, false, true).Good());
  ASSERT_TRUE(Write10(*drive, 11410, 3, Pattern(3, 9)).Good());
  ASSERT_TRUE(CloseTrackOrSession(*drive, true, 2).Good()) << "closing the session closes its track";
  EXPECT_EQ(DiscInformation(*drive).data[2], 0x0E);
  EXPECT_TRUE(Read10(*drive, 11410, 3).data == Pattern(3, 9));
  const DriveAnswer raw = ReadCd(*drive, 11411, 1, 0xF8, 2352);
  EXPECT_EQ(raw.data[15], 2);
  EXPECT_EQ(CheckRawSector(raw.data.data()), "");
  const DriveAnswer full = ReadToc(*drive, 2, true);
  EXPECT_EQ(full.data[3], 2) << "two sessions";
  const DriveAnswer sessions = ReadToc(*drive, 1, false);
  EXPECT_EQ(sessions.data[3], 2);
  // This TOC format gives the start of the first track in the last session, the address from which
  // a multisession disc is mounted.
  EXPECT_EQ(sessions.Be32(8), 11410u);
}

TEST_F(EmulatedDriveTest, TestWriteChangesNothing) {
  auto drive = Blank(MediumType::CdR);
  ASSERT_TRUE(SetWriteParameters(*drive, 8, 4, true, true).Good());
  // Taken after the write parameters were set; the writes and closes that follow must leave the
  // file byte for byte the same.
  const std::string before = Slurp(MediumPath());
  EXPECT_TRUE(Write10(*drive, 0, 20, Pattern(20, 0)).Good());
  EXPECT_TRUE(CloseTrackOrSession(*drive, false, 1).Good());
  EXPECT_TRUE(CloseTrackOrSession(*drive, true, 1).Good());
  EXPECT_EQ(Slurp(MediumPath()), before);
  EXPECT_EQ(DiscInformation(*drive).data[2], 0x00);
  EXPECT_FALSE(fs::exists(MediumPath() + ".sectors"));
}

// A test write goes through the motions: a track grows, closes, and the next one starts after
// it, while nothing is read back and the medium file (test-write page included) stays as it was.
TEST_F(EmulatedDriveTest, TestWriteSimulatesTracksAndLeavesTheFileAsItWas) {
  auto drive = Blank(MediumType::CdR);
  // Taken before the parameters are set, so the comparison at the end also covers the test-write
  // setting itself.
  const std::string before = Slurp(MediumPath());
  ASSERT_TRUE(SetWriteParameters(*drive, 8, 4, true, true).Good());
  ASSERT_TRUE(Write10(*drive, 0, 20, Pattern(20, 0)).Good());
  // 20 blocks are simulated by now, so address 5 is refused just as in a real write.
  EXPECT_FALSE(Write10(*drive, 5, 1, Pattern(1, 0)).Good()) << "behind the next writable address";
  ASSERT_TRUE(Write10(*drive, 20, 10, Pattern(10, 1)).Good());
  const DriveAnswer open = TrackInformation(*drive, 1);
  ASSERT_TRUE(open.Good());
  EXPECT_EQ(open.Be32(12), 30u) << "next writable address";
  ASSERT_TRUE(CloseTrackOrSession(*drive, false, 1).Good());
  const DriveAnswer second = TrackInformation(*drive, 2);
  ASSERT_TRUE(second.Good()) << second.Sense();
  // Tracks of one session follow each other directly: 20 + 10 blocks put track 2 at 30.
  EXPECT_EQ(second.Be32(8), 30u);
  ASSERT_TRUE(Write10(*drive, 30, 5, Pattern(5, 2)).Good());
  EXPECT_EQ(DiscInformation(*drive).data[2] & 0x03, 1) << "appendable while simulated";
  EXPECT_FALSE(Read10(*drive, 0, 1).Good()) << "nothing was recorded";
  // Bit 4 in byte 2 of page 5 is the test-write flag. This drive object holds it, and the file
  // does not.
  EXPECT_EQ(Ask(*drive, {0x5A, 0x08, 0x05, 0, 0, 0, 0, 0, 60, 0}, 60).data[8 + 2] & 0x10, 0x10);
  EXPECT_EQ(Slurp(MediumPath()), before);
  EXPECT_FALSE(fs::exists(MediumPath() + ".sectors"));
  // Another drive on the same file writes for real until it is told otherwise.
  auto other = EmulatedDrive::Open(MediumPath());
  EXPECT_EQ(Ask(*other, {0x5A, 0x08, 0x05, 0, 0, 0, 0, 0, 60, 0}, 60).data[8 + 2] & 0x10, 0);
}

// What ends a simulation: the simulated tracks go and the blank disc shows again.
TEST_F(EmulatedDriveTest, TestWriteSimulationEnds) {
  // Each end function is one way out of a simulation. testWriteStays tells whether the drive still
  // has test write set afterwards, which decides whether the next write is real.
  const struct {
    const char* name;
    MediumType type;
    std::function<void(ScsiDevice&)> end;
    bool testWriteStays;
  } cases[] = {
      {"session closed", MediumType::CdR, [](ScsiDevice& d) { EXPECT_TRUE(CloseTrackOrSession(d, true, 1).Good()); }, true},
      {"disc blanked", MediumType::CdRw, [](ScsiDevice& d) { EXPECT_TRUE(BlankDisc(d).Good()); }, true},
      {"tray opened and closed", MediumType::CdR,
       [](ScsiDevice& d) {
         EXPECT_TRUE(StartStop(d, false).Good());
         EXPECT_TRUE(StartStop(d, true).Good());
       },
       true},
      {"test write switched off", MediumType::CdR,
       [](ScsiDevice& d) { EXPECT_TRUE(SetWriteParameters(d, 8, 4, false, true).Good()); }, false},
      {"medium file changed", MediumType::CdR,
       [this](ScsiDevice&) {
         // The speed itself does not matter. It makes the file differ from what the drive last
         // saw, and a changed medium ends the simulation.
         Medium m = ReadMediumFile(MediumPath());
         m.readSpeed = 1234;
         WriteMediumFile(MediumPath(), m);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(MediumPath() + ".sectors");  // the real write of the case before
    auto drive = Blank(c.type);
    ASSERT_TRUE(SetWriteParameters(*drive, 8, 4, true, true).Good());
    ASSERT_TRUE(Write10(*drive, 0, 20, Pattern(20, 0)).Good());
    c.end(*drive);
    // The mask leaves out the erasable bit, which the CD-RW case has set.
    EXPECT_EQ(DiscInformation(*drive).data[2] & 0x03, 0) << "blank";
    const DriveAnswer first = TrackInformation(*drive, 1);
    ASSERT_TRUE(first.Good());
    EXPECT_EQ(first.Be32(12), 0u) << "the next writable address is the disc's start";
    // Writing at the start again is simulated only while the test write is still asked for.
    ASSERT_TRUE(Write10(*drive, 0, 20, Pattern(20, 0)).Good());
    // The .sectors file beside the medium appears with the first real write, so it must be missing
    // as long as writes are still simulated.
    EXPECT_EQ(fs::exists(MediumPath() + ".sectors"), !c.testWriteStays);
  }
}

TEST_F(EmulatedDriveTest, AudioTrackKeepsItsSamplesAndDvdWritesBlocksOf2048) {
  auto cd = Blank(MediumType::CdR);
  // Block type 0 is raw sectors of 2352 bytes and track mode 0 is audio, so the samples are stored
  // as sent, with no header or parity added.
  ASSERT_TRUE(SetWriteParameters(*cd, 0, 0, false, true).Good());
  std::vector<uint8_t> samples(2 * 2352);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i % 253);
  ASSERT_TRUE(Write10(*cd, 0, 2, samples).Good());
  // One block of this type needs 2352 bytes; the drive compares the buffer with the count before
  // taking data.
  EXPECT_EQ(Write10(*cd, 2, 1, std::vector<uint8_t>(100)).Sense(), "5/24/00") << "short data";
  ASSERT_TRUE(CloseTrackOrSession(*cd, true, 1).Good());
  EXPECT_TRUE(ReadCd(*cd, 0, 2, 0xF8, 2352).data == samples);
  EXPECT_EQ(TrackInformation(*cd, 1).data[5] & 0x0C, 0);

  auto dvd = Blank(MediumType::DvdPlusR, "dvd.medium");
  ASSERT_TRUE(SetWriteParameters(*dvd, 8, 4, false, true).Good());
  ASSERT_TRUE(Write10(*dvd, 0, 4, Pattern(4, 5)).Good());
  ASSERT_TRUE(CloseTrackOrSession(*dvd, false, 1).Good());
  ASSERT_TRUE(CloseTrackOrSession(*dvd, true, 1).Good());
  // For a DVD the user data alone is stored, 4 x 2048 bytes, with no sector headers around it.
  EXPECT_EQ(fs::file_size(MediumPath("dvd.medium") + ".sectors"), 4u * 2048);
  EXPECT_TRUE(Read10(*dvd, 0, 4).data == Pattern(4, 5));
}

// Mode 2 tracks in each data block type the burn engine and others send: the drive lays down
// whole XA sectors, Form 1 with parity, Form 2 with its EDC, and page 5 shows what was set.
TEST_F(EmulatedDriveTest, Mode2BlockTypesBecomeWholeXaSectors) {
  // The lengths say what the host supplies: 2048 of Form 1 data, 2056 with 8 bytes of sub-header
  // before it, 2324 of Form 2 data, 2332 with the sub-header, or 2336, everything after the sector
  // header.
  const struct {
    uint8_t blockType;
    std::size_t length;
    bool form2;
  } cases[] = {{10, 2048, false}, {11, 2056, false}, {12, 2324, true}, {13, 2332, true}, {9, 2336, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.blockType));
    auto drive = Blank(MediumType::CdR);
    ASSERT_TRUE(SetWriteParameters(*drive, c.blockType, 4, false, true).Good());
    EXPECT_EQ(Ask(*drive, {0x5A, 0x08, 0x05, 0, 0, 0, 0, 0, 60, 0}, 60).data[8 + 4], c.blockType);
    std::vector<uint8_t> data(2 * c.length);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
    // These types bring their own sub-header, 4 bytes sent twice. The third of the four is the
    // submode: 0x08 marks data, and 0x28 adds the Form 2 bit, 0x20. For the other types the drive
    // makes the sub-header itself.
    if (c.blockType == 11 || c.blockType == 13 || c.blockType == 9)
      for (std::size_t block = 0; block < 2; ++block)  // the sub-header the host sends, twice
        for (std::size_t k = 0; k < 8; ++k) data[block * c.length + k] = k % 4 == 2 ? (c.blockType == 13 ? 0x28 : 0x08) : 0;
    ASSERT_TRUE(Write10(*drive, 0, 2, data).Good());
    ASSERT_TRUE(CloseTrackOrSession(*drive, true, 1).Good());
    EXPECT_EQ(TrackInformation(*drive, 1).data[6] & 0x0F, 2) << "Mode 2";
    EXPECT_EQ(DiscInformation(*drive).data[8], 0x20) << "CD-ROM XA";
    // Reads the second of the two blocks, so a wrong block length in the drive shifts the data and
    // is noticed.
    const DriveAnswer raw = ReadCd(*drive, 1, 1, 0xF8, 2352);
    ASSERT_TRUE(raw.Good());
    EXPECT_EQ(raw.data[15], 2);
    // The submode is the third sub-header byte, 16 + 2 = 18 in the raw sector.
    EXPECT_EQ((raw.data[18] & 0x20) != 0, c.form2);
    if (c.form2) {
      // In Form 2 the EDC covers the sub-header and data, 8 + 2324 = 2332 bytes from byte 16, and
      // is stored right behind them at 2348.
      const uint32_t edc = Ecma130Edc(raw.data.data() + 16, 2332);
      EXPECT_EQ(ReadLe32(raw.data.data() + 2348), edc);
      EXPECT_EQ(Read10(*drive, 0, 1).Sense(), "5/64/00") << "Form 2 has no 2048-byte blocks";
      // Expected type 5 is Mode 2 Form 2 and matches; type 4 is Form 1 and is refused.
      EXPECT_EQ(ReadCd(*drive, 0, 1, 0x10, 2324, 5).outcome.transferred, 2324u);
      EXPECT_EQ(ReadCd(*drive, 0, 1, 0x10, 2324, 4).Sense(), "5/64/00");
    } else if (c.blockType != 9) {
      EXPECT_EQ(CheckRawSector(raw.data.data()), "");
      const std::size_t skip = c.blockType == 11 ? 8 : 0;
      const DriveAnswer user = Read10(*drive, 1, 1);
      ASSERT_TRUE(user.Good());
      // Skips the first block and, for type 11, the host's sub-header, to reach the user data of
      // block 1.
      EXPECT_TRUE(std::equal(user.data.begin(), user.data.end(), data.begin() + c.length + skip));
    } else {
      // With type 9 the host supplies everything after the header, EDC and parity included, and
      // the drive stores it unchanged. The bytes here are a test pattern, so no check of the EDC
      // would pass.
      EXPECT_TRUE(std::equal(raw.data.begin() + 16, raw.data.end(), data.begin() + 2336));
    }
  }
}

TEST_F(EmulatedDriveTest, QuickEraseBlanksARewritableDiscAndRefusesAWriteOnce) {
  for (MediumType type : {MediumType::CdRw, MediumType::DvdPlusRw}) {
    auto drive = Blank(type);
    ASSERT_TRUE(SetWriteParameters(*drive, 8, 4, false, true).Good());
    ASSERT_TRUE(Write10(*drive, 0, 5, Pattern(5, 2)).Good());
    ASSERT_TRUE(CloseTrackOrSession(*drive, true, 1).Good());
    // 0x0E for a complete disc plus the erasable bit, 0x10.
    ASSERT_EQ(DiscInformation(*drive).data[2], 0x1E);
    ASSERT_TRUE(BlankDisc(*drive).Good());
    // A second drive on the same file shows that the erase was written to the medium and is not
    // just this object's view.
    auto restarted = EmulatedDrive::Open(MediumPath());
    EXPECT_EQ(DiscInformation(*restarted).data[2], 0x10) << "blank and erasable";
    EXPECT_EQ(TrackInformation(*restarted, 1).Be32(16), DefaultCapacity(type));
  }
  auto once = Blank(MediumType::CdR, "once.medium");
  // Refused even though the disc is still blank: the kind of medium decides, not its contents.
  EXPECT_EQ(BlankDisc(*once).Sense(), "5/30/05");
}

// The drive keeps what it read ahead across read commands: a disc blanked and written again,
// by this drive or by another one on the same medium file, must be read as it is now.
TEST_F(EmulatedDriveTest, ReadAheadNeverOutlivesAChangeOfTheDisc) {
  const struct {
    const char* name;
    bool otherDrive;
  } cases[] = {{"this drive rewrites", false}, {"another drive rewrites", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto drive = Blank(MediumType::CdRw);
    // An ASSERT inside the lambda leaves the lambda and not the test; the comparisons of the data
    // read afterwards catch a burn that stopped early.
    const auto burn = [](EmulatedDrive& d, uint8_t seed) {
      ASSERT_TRUE(SetWriteParameters(d, 8, 4, false, true).Good());
      ASSERT_TRUE(Write10(d, 0, 8, Pattern(8, seed)).Good());
      ASSERT_TRUE(CloseTrackOrSession(d, false, 1).Good());
    };
    burn(*drive, 1);
    // Reads 2 of the 8 blocks, so the drive has reason to hold blocks beyond those asked for when
    // the disc is rewritten.
    const DriveAnswer before = Read10(*drive, 0, 2);
    ASSERT_TRUE(before.Good());
    const std::vector<uint8_t> first = Pattern(8, 1);
    ASSERT_TRUE(before.data == std::vector<uint8_t>(first.begin(), first.begin() + 2 * 2048));

    std::unique_ptr<EmulatedDrive> other = c.otherDrive ? EmulatedDrive::Open(MediumPath()) : nullptr;
    // The reading drive is the same in both cases; what changes is whether the rewrite goes
    // through it or reaches it through the medium file alone.
    EmulatedDrive& writer = other ? *other : *drive;
    ASSERT_TRUE(BlankDisc(writer).Good());
    burn(writer, 2);

    // Covers the two blocks read before as well as the six behind them, which may have been read
    // ahead.
    const DriveAnswer after = Read10(*drive, 0, 8);
    ASSERT_TRUE(after.Good());
    EXPECT_TRUE(after.data == Pattern(8, 2));
  }
}

TEST_F(EmulatedDriveTest, SetSpeedSnapsToTheSpeedsThePageReports) {
  auto drive = Blank(MediumType::CdR);
  const struct {
    uint16_t asked;
    uint16_t current;
  } cases[] = {{706, 706}, {1412, 1411}, {1765, 1411}, {0xFFFF, 8467}, {100, 706}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SetSpeed(*drive, c.asked).Good());
    const DriveAnswer page = ModeSense2A(*drive);
    // Bytes 20 and 21 of the page are the current write speed and follow the request; bytes 18 and
    // 19 are the highest and stay put.
    EXPECT_EQ(ReadBigEndian16(page.data.data() + 8 + 20), c.current) << c.asked;
    EXPECT_EQ(ReadBigEndian16(page.data.data() + 8 + 18), 8467) << c.asked;
  }
}

// ---------------------------------------------------------------------------------------------
// Faults written into the medium file.

TEST_F(EmulatedDriveTest, InjectedFaultsFailTheirCommands) {
  const fs::path iso = MakeIso();
  auto drive = Pressed(iso);
  EditMedium([](Medium& m) {
    // The range includes both ends: 20 and 21 fail, 22 reads.
    m.faults.unreadable.push_back({20, 21});
    m.faults.refusedOpcodes.push_back(0x52);
    m.faults.notReadyCount = 2;
  });
  EXPECT_EQ(TestUnitReady(*drive).Sense(), "2/04/01");
  EXPECT_EQ(TestUnitReady(*drive).Sense(), "2/04/01");
  EXPECT_EQ(TestUnitReady(*drive).Sense(), "good");
  // Each refusal lowers the count in the file, so a drive opened later does not start it over.
  EXPECT_EQ(ReadMediumFile(MediumPath()).faults.notReadyCount, 0u) << "the count is kept in the file";

  const DriveAnswer read = Read10(*drive, 18, 5);
  EXPECT_EQ(read.Sense(), "3/11/00");
  // The read starts at 18, so blocks 18 and 19 arrive before 20 fails, and the sense names 20.
  EXPECT_EQ(read.outcome.transferred, 2u * 2048);
  EXPECT_EQ(read.outcome.sense[0], 0xF0) << "information field valid";
  EXPECT_EQ(ReadBigEndian32(read.outcome.sense.data() + 3), 20u);
  EXPECT_EQ(ReadCd(*drive, 21, 1, 0xF8, 2352).Sense(), "3/11/00");
  EXPECT_TRUE(Read10(*drive, 22, 1).Good());
  EXPECT_EQ(TrackInformation(*drive, 1).Sense(), "5/20/00") << "refused as QEMU's drives do";

  // Unlike the count above, this one does not run out.
  EditMedium([](Medium& m) { m.faults.alwaysNotReady = true; });
  EXPECT_EQ(TestUnitReady(*drive).Sense(), "2/04/01");
  EXPECT_TRUE(Ask(*drive, {0x12, 0, 0, 0, 36, 0}, 36).Good()) << "INQUIRY needs no disc";
}

TEST_F(EmulatedDriveTest, UnwritableBlockEndsTheWriteThere) {
  auto drive = Blank(MediumType::CdR);
  EditMedium([](Medium& m) { m.faults.unwritable.push_back({3, 3}); });
  ASSERT_TRUE(SetWriteParameters(*drive, 8, 4, false, true).Good());
  const DriveAnswer write = Write10(*drive, 0, 5, Pattern(5, 0));
  EXPECT_EQ(write.Sense(), "3/0C/00");
  EXPECT_EQ(write.outcome.transferred, 3u * 2048);
  // Blocks 0 to 2 stay recorded and the failed one is not counted, so the next writable address is
  // the bad block itself.
  EXPECT_EQ(TrackInformation(*drive, 1).Be32(12), 3u);
}

TEST_F(EmulatedDriveTest, ADelayLongerThanTheTimeOutIsNotDelivered) {
  auto drive = Blank(MediumType::CdR);
  // The delay equals the limit, 1000 ms against 1 second, and that already counts as timed out.
  // The command then ends with a system error and no SCSI status, which is why delivered is
  // checked and not the sense.
  EditMedium([](Medium& m) { m.faults.delayMs = 1000; });
  ScsiCommand command;
  command.cdbLength = 6;
  command.timeoutSeconds = 1;
  const ScsiOutcome outcome = drive->Execute(command);
  EXPECT_FALSE(outcome.delivered);
  EXPECT_EQ(outcome.systemError, ETIMEDOUT);
}

TEST_F(EmulatedDriveTest, AMediumFileThatCannotBeReadIsNamedWhenOpening) {
  tree_.File("bad.medium", "voluminar-medium 1\ntype cd-r\ncapacity 0\n");
  try {
    EmulatedDrive::Open(MediumPath("bad.medium"));
    FAIL() << "opened";
  } catch (const std::runtime_error& error) {
    // The message must contain the file's name, because a list of emulated drives may name several
    // media.
    EXPECT_NE(std::string(error.what()).find("bad.medium"), std::string::npos) << error.what();
  }
  EXPECT_THROW(EmulatedDrive::Open(MediumPath("missing.medium")), std::runtime_error);
}

}  // namespace
}  // namespace voluminar::test
