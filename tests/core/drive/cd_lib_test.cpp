// The drive facade: disc information read from the emulated drive's media and from scripted
// drives (book types, a drive without READ TRACK INFORMATION), the write speed it reports,
// the selection a new listing forgets, the transport it opens, and one long operation at a time.

#include "core/drive/cd_lib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/drive/byte_order.h"
#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "core/drive/recording_transport.h"
#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// The facade over the emulated drives of medium files, through the pass-through.
class CdLibOnMediaTest : public ::testing::Test {
 protected:
  std::string MediumPath(const std::string& name) { return (tree_.Path() / name).string(); }

  // The image is built on the first call and reused by later ones in the same test, so a table of
  // cases can ask for it each time without running xorriso again.
  std::string Iso() {
    const fs::path iso = tree_.Path() / "disc.iso";
    if (!fs::exists(iso)) {
      const fs::path source = tree_.Folder("source");
      MakeSampleTree(source, true);
      XorrisoMkisofs({}, source, iso);
    }
    return iso.string();
  }

  // Hands out a facade that is already initialized. The check is an EXPECT because gtest's ASSERT
  // macros need a function that returns nothing.
  std::unique_ptr<TCDLib> Facade(const std::vector<std::string>& media) {
    TransportSettings settings;
    settings.emulatedMedia = media;
    auto lib = std::make_unique<TCDLib>(interaction_, settings);
    EXPECT_TRUE(lib->Initialize());
    return lib;
  }

  TempTree tree_;
  ScriptedInteraction interaction_;
};

TEST_F(CdLibOnMediaTest, DiscInformationPerMedium) {
  // These factories share one signature, medium file and image in and a Medium out, so that blank,
  // pressed and faulty media fit in the same table. A blank medium ignores both paths.
  const auto blank = [](MediumType type) { return [type](const std::string&, const std::string&) { return MakeBlankMedium(type); }; };
  // The edit runs after the medium is made, so a case can keep the written contents and change
  // only what the medium says it is, such as a CD-RW with data on it.
  const auto pressed = [](std::optional<MediumType> type, const std::function<void(Medium&)>& edit) {
    return [type, edit](const std::string& file, const std::string& iso) {
      Medium m = MakePressedMedium(file, iso, type);
      edit(m);
      return m;
    };
  };
  const auto keep = [](Medium&) {};
  // Wraps any other factory and makes the drive refuse opcode 0x52, READ TRACK INFORMATION, so
  // that the free room has to come from somewhere else.
  const auto refusingTrackInformation = [](std::function<Medium(const std::string&, const std::string&)> make) {
    return [make](const std::string& file, const std::string& iso) {
      Medium m = make(file, iso);
      m.faults.refusedOpcodes.push_back(0x52);
      return m;
    };
  };
  // The last two columns are compared only when a result is expected. A CD-R counts as type 7
  // while blank and as 6, the CD-ROM type, once closed; a CD-RW stays 8 either way.
  const struct {
    const char* name;
    std::function<Medium(const std::string&, const std::string&)> make;
    bool result;
    int32_t type;
    bool blank;
    uint32_t freeBlocks;
  } cases[] = {
      {"empty drive", blank(MediumType::None), false, -1, false, 0},
      {"blank CD-R", blank(MediumType::CdR), true, 7, true, 359849},
      {"blank CD-RW", blank(MediumType::CdRw), true, 8, true, 359849},
      {"pressed CD-ROM", pressed(std::nullopt, keep), true, 6, false, 0},
      {"CD-RW with data", pressed(std::nullopt, [](Medium& m) { m.type = MediumType::CdRw; }), true, 8, false, 0},
      {"closed CD-R", pressed(std::nullopt, [](Medium& m) { m.type = MediumType::CdR; }), true, 6, false, 0},
      {"DVD-ROM", pressed(MediumType::DvdRom, keep), true, 9, false, 0},
      {"blank DVD+R", blank(MediumType::DvdPlusR), true, 15, true, 2295104},
      {"blank DVD+RW", blank(MediumType::DvdPlusRw), true, 14, true, 2295104},
      {"blank DVD-R", blank(MediumType::DvdMinusR), true, 10, true, 2298496},
      // Drives without READ TRACK INFORMATION: the room from the ATIP, none on a written disc.
      {"blank CD-R, no track information", refusingTrackInformation(blank(MediumType::CdR)), true, 7, true, 359849},
      {"pressed CD-ROM, no track information", refusingTrackInformation(pressed(std::nullopt, keep)), true, 6, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = MediumPath("disc.medium");
    // Each case overwrites the same medium file before a new facade is opened on it, so nothing
    // carries over from the case before.
    WriteMediumFile(file, c.make(file, Iso()));
    auto lib = Facade({file});
    ASSERT_TRUE(lib->ListDevices(false));
    TDiscInfo info;
    // A value no case expects shows that the call itself wrote the type, also for the empty drive,
    // where it fails and must leave -1.
    info.DiscType = 99;
    EXPECT_EQ(lib->GetDiscInfo(lib->Devices().Entries[0], info), c.result);
    EXPECT_EQ(info.DiscType, c.type);
    if (c.result) {
      EXPECT_EQ(info.Blank, c.blank);
      EXPECT_EQ(info.FreeBlocks, c.freeBlocks);
    }
  }
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(interaction_.boxes.empty()) << interaction_.Texts().front();
}

TEST_F(CdLibOnMediaTest, EjectAndLoadMoveTheTrayAndANewListingForgetsTheSelection) {
  const std::string file = MediumPath("blank.medium");
  WriteMediumFile(file, MakeBlankMedium(MediumType::CdR));
  auto lib = Facade({file});
  ASSERT_TRUE(lib->ListDevices(true));
  // This refers to the entry inside the facade's own list, and selection works by its address. It
  // is used again after the second listing below, so it has to stay the same entry then.
  const TDeviceEntry& drive = lib->Devices().Entries[0];
  lib->SelectDevice(&drive);

  // False opens the tray and true closes it. The emulated drive keeps its state in the medium
  // file, so reading that file back shows what the drive really did.
  lib->LoadEject(false);
  EXPECT_TRUE(ReadMediumFile(file).trayOpen);
  TDiscInfo info;
  EXPECT_FALSE(lib->GetDiscInfo(drive, info)) << "an open tray holds no disc";
  EXPECT_EQ(info.DiscType, -1);
  lib->LoadEject(true);
  EXPECT_FALSE(ReadMediumFile(file).trayOpen);

  // Listing again drops the selection. Without one, the eject must leave the tray closed and the
  // speed call must return -1, although the drive itself is still there.
  lib->ListDevices(true);
  EXPECT_EQ(lib->Current(), nullptr);
  lib->LoadEject(false);
  EXPECT_FALSE(ReadMediumFile(file).trayOpen) << "no drive selected: nothing is sent";
  EXPECT_EQ(lib->SetWriteSpeed(8), -1);

  lib->SelectDevice(&drive);
  // The result comes from the speed the drive reports afterwards, not from the one asked for. 1411
  // divided by 176.4 is just under 8, so it has to be rounded; cutting it off would give 7.
  EXPECT_EQ(lib->SetWriteSpeed(8), 8);
  EXPECT_EQ(ReadMediumFile(file).writeSpeed, 1411) << "asked 1412 kB/s, the drive took its own 8x: 7.99x read back";
  EXPECT_EQ(lib->SetWriteSpeed(0), 48) << "the drive's fastest for a CD-R";
}

TEST_F(CdLibOnMediaTest, CapabilitiesAreReadAgainAfterTheMediumChanged) {
  const std::string file = MediumPath("swap.medium");
  WriteMediumFile(file, MakeBlankMedium(MediumType::CdR));
  auto lib = Facade({file});
  ASSERT_TRUE(lib->ListDevices(true));
  const TDeviceEntry& drive = lib->Devices().Entries[0];
  lib->SelectDevice(&drive);
  // Copied by value, because the refresh below updates the entry that drive refers to and would
  // change both sides of the comparison.
  const uint16_t cdSpeed = drive.MaxWriteSpeed;

  // Rewriting the file under the open facade stands for a disc being swapped in the same drive.
  WriteMediumFile(file, MakeBlankMedium(MediumType::DvdPlusR));
  EXPECT_EQ(drive.MaxWriteSpeed, cdSpeed) << "nothing is read before the refresh";
  lib->RefreshWriteCapabilities();
  EXPECT_GT(drive.MaxWriteSpeed, cdSpeed) << "a DVD writes faster in kB/s than a CD";
  EXPECT_EQ(lib->Current(), &drive) << "the selection stays";
}

TEST_F(CdLibOnMediaTest, InitializeChoosesTheTransportAndSaysWhyNot) {
  // No manager named: the pass-through.
  {
    auto lib = Facade({});
    EXPECT_TRUE(lib->UsesPassThrough());
    EXPECT_TRUE(UseSpti);
  }
  // The settings hold the emulated media first and the manager's path second. The second case
  // names a file that exists but is an ISO image, so finding the path is not enough: loading it
  // must fail with the same message.
  const struct {
    const char* name;
    TransportSettings settings;
    std::string says;
  } cases[] = {
      {"missing manager", {{}, (tree_.Path() / "none.so").string()},
       "Can not load ASPI manager, ASPI manager is need for using this function."},
      {"no manager library", {{}, Iso()}, "Can not load ASPI manager, ASPI manager is need for using this function."},
      {"unreadable medium", {{MediumPath("missing.medium")}, {}}, "missing.medium"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate interaction for each case, so that exactly one box can be expected each time.
    ScriptedInteraction interaction;
    TCDLib lib(interaction, c.settings);
    EXPECT_FALSE(lib.Initialize());
    ASSERT_EQ(interaction.boxes.size(), 1u);
    EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
    EXPECT_NE(interaction.boxes[0].text.find(c.says), std::string::npos) << interaction.boxes[0].text;
    // After a failed Initialize there is no drive to talk to, and the calls must report failure
    // instead of trying to send anything.
    EXPECT_FALSE(lib.ListDevices(false));
    TDiscInfo info;
    EXPECT_FALSE(lib.GetDiscInfo(TDeviceEntry{}, info));
  }
}

// The facade over a scripted drive, for replies no medium gives.
class CdLibScriptedTest : public ::testing::Test {
 protected:
  CdLibScriptedTest()
      : lib_(interaction_, {}, [this](bool, const TransportSettings&, Interaction&) {
          // The facade owns the transport, and the test keeps a plain pointer to it for queuing
          // replies and reading the commands sent. That pointer is good only as long as lib_ keeps
          // the transport.
          auto transport = std::make_unique<RecordingTransport>(true);
          transport_ = transport.get();
          return transport;
        }) {
    EXPECT_TRUE(lib_.Initialize());
  }

  // A GET CONFIGURATION reply: the length in the first four bytes does not count itself, so 12
  // stands for 16 bytes in all. The current profile is in bytes 6 and 7.
  static std::vector<uint8_t> Profile(uint16_t profile) {
    std::vector<uint8_t> reply(16, 0);
    reply[3] = 12;
    WriteBigEndian16(&reply[6], profile);
    return reply;
  }
  // READ DISC INFORMATION's length field takes two bytes and leaves them out of its count, so 32
  // goes with a reply of 34. Byte 2 has the disc status in its low two bits and the erasable flag
  // in 0x10.
  static std::vector<uint8_t> DiscInformation(uint8_t byte2) {
    std::vector<uint8_t> reply(34, 0);
    reply[1] = 32;
    reply[2] = byte2;
    return reply;
  }
  // A four-byte header comes first, then the format descriptor, whose first byte holds the book
  // type in its upper half. Book type 10 gives 0xA1.
  static std::vector<uint8_t> PhysicalFormat(uint8_t bookType) {
    std::vector<uint8_t> reply(22, 0);
    reply[1] = 20;
    reply[4] = static_cast<uint8_t>(bookType << 4 | 0x01);
    return reply;
  }
  // The stated length is passed separately from the buffer's real size of 38, so a case can claim
  // a shorter reply while bytes 16 to 19 still hold a number.
  static std::vector<uint8_t> TrackInformation(uint16_t statedLength, uint32_t freeBlocks) {
    std::vector<uint8_t> reply(38, 0);
    WriteBigEndian16(&reply[0], statedLength);
    WriteBigEndian32(&reply[16], freeBlocks);
    return reply;
  }
  // The first field is the last block's address, so a last address of 2295103 means 2295104
  // blocks.
  static std::vector<uint8_t> Capacity(uint32_t lastLba) {
    std::vector<uint8_t> reply(8, 0);
    WriteBigEndian32(&reply[0], lastLba);
    WriteBigEndian32(&reply[4], 2048);
    return reply;
  }
  // An eight-byte mode header, whose 38 leaves out its own two length bytes, followed by page 0x2A
  // of 32 bytes. The current write speed lies 20 bytes into the page, at byte 28 of the reply.
  static std::vector<uint8_t> CapabilitiesPage(uint16_t currentWrite) {
    std::vector<uint8_t> reply(8 + 32, 0);
    WriteBigEndian16(&reply[0], 38);
    reply[8] = 0x2A;
    reply[9] = 30;
    WriteBigEndian16(&reply[8 + 20], currentWrite);
    return reply;
  }

  // The first CDB byte of each command in the order sent, so a test can check which commands were
  // used and that no others followed.
  std::vector<uint8_t> SentOpcodes() const {
    std::vector<uint8_t> opcodes;
    for (const RecordedCommand& c : transport_->commands) opcodes.push_back(c.command.cdb[0]);
    return opcodes;
  }

  ScriptedInteraction interaction_;
  // Declared before lib_, so this null initializer runs first and cannot wipe out a pointer the
  // factory has already set.
  RecordingTransport* transport_ = nullptr;
  TCDLib lib_;
  TDeviceEntry drive_{};
};

TEST_F(CdLibScriptedTest, DvdTypesComeFromTheBookTypeAndTheErasableBit) {
  // Book type 0 is read as DVD-ROM, but with the erasable bit set it becomes DVD+RW. For the other
  // book types the table expects the nibble alone to decide, and those without a type of their own
  // end as 19.
  const struct {
    uint8_t bookType;
    bool erasable;
    int32_t type;
    const char* name;
  } cases[] = {
      {0, false, 9, "DVD-ROM"}, {0, true, 14, "DVD+RW"}, {1, false, 11, "DVD-RAM"}, {2, false, 10, "DVD-R"},
      {3, false, 12, "DVD-RW"}, {9, false, 14, "DVD+RW"}, {10, false, 15, "DVD+R"}, {5, false, 19, "UNKNOWN"},
      {8, false, 19, "UNKNOWN"}, {11, false, 19, "UNKNOWN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport_->commands.clear();
    transport_->Reply(Good(16), Profile(0x0010));
    // 0x0E has 2 in its low bits, a complete disc, so no case is taken for a blank one; 0x10 adds
    // the erasable flag and makes it 0x1E.
    transport_->Reply(Good(34), DiscInformation(static_cast<uint8_t>(0x0E | (c.erasable ? 0x10 : 0))));
    transport_->Reply(Good(22), PhysicalFormat(c.bookType));
    transport_->Reply(Good(38), TrackInformation(36, 0));
    TDiscInfo info;
    ASSERT_TRUE(lib_.GetDiscInfo(drive_, info));
    EXPECT_EQ(info.DiscType, c.type);
    // The type number also serves as index into DiscTypeNames, so this catches a name table that
    // is out of step with the numbers.
    EXPECT_STREQ(DiscTypeNames[static_cast<std::size_t>(info.DiscType)], c.name);
    EXPECT_EQ(SentOpcodes(), (std::vector<uint8_t>{0x46, 0x51, 0xAD, 0x52}));
  }
}

TEST_F(CdLibScriptedTest, FreeBlocksWhenTheDriveHasNoTrackInformation) {
  // The replies list what the facade may ask, in order. Once track information is refused, a
  // written disc has no room and nothing more is sent. A blank one is asked for its capacity,
  // where a last address of 0 gives no size, and then for its ATIP. The ATIP's last lead-out start
  // of 79:59:74 is 359999 frames, less 150 makes 359849 blocks.
  const struct {
    const char* name;
    uint8_t discStatus;
    std::vector<ScriptedReply> afterDiscInformation;
    uint32_t freeBlocks;
  } cases[] = {
      {"track information", 0x00, {{Good(38), TrackInformation(36, 359849)}}, 359849},
      // QEMU's drives: a complete disc, READ TRACK INFORMATION refused as an unknown command.
      {"refused, written disc", 0x0E, {{Refused(5, 0x20), {}}}, 0},
      {"refused, blank disc with its capacity", 0x00, {{Refused(5, 0x20), {}}, {Good(8), Capacity(2295103)}}, 2295104},
      {"refused, blank CD-R with its ATIP",
       0x00,
       {{Refused(5, 0x20), {}},
        {Good(8), Capacity(0)},
        {Good(28), {0, 26, 0, 0, 0x50, 0, 0x80, 0, 97, 26, 66, 0, 79, 59, 74, 0}}},
       359849},
      {"refused, blank disc of no known size", 0x00, {{Refused(5, 0x20), {}}, {Refused(5, 0x24), {}}, {Refused(5, 0x24), {}}}, 0},
      {"the call itself failed", 0x0E, {{CallFailed(), {}}}, 0},
      // A reply that stops short of bytes 16-19 says nothing about them, whatever the buffer holds.
      {"short reply", 0x0E, {{Good(38), TrackInformation(10, 12345)}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport_->Reply(Good(16), Profile(0x0008));
    transport_->Reply(Good(34), DiscInformation(c.discStatus));
    for (const ScriptedReply& reply : c.afterDiscInformation) transport_->replies.push_back(reply);
    TDiscInfo info;
    EXPECT_TRUE(lib_.GetDiscInfo(drive_, info));
    // The profile is the same throughout, so it is the disc status that separates a blank CD-R, 7,
    // from a written disc, 6.
    EXPECT_EQ(info.DiscType, c.discStatus == 0 ? 7 : 6);
    EXPECT_EQ(info.FreeBlocks, c.freeBlocks);
    EXPECT_TRUE(transport_->replies.empty()) << "every scripted reply was asked for";
    // Replies left over from a failed case would otherwise answer the first commands of the next.
    transport_->replies.clear();
  }
}

TEST_F(CdLibScriptedTest, NoDiscOrAnUnknownProfileGivesNoType) {
  // 0x0000 means that no profile is current, and 0x0016 is one the facade gives no type. Both must
  // end after the first command and replace the old type with -1.
  for (uint16_t profile : {uint16_t{0x0000}, uint16_t{0x0016}}) {
    transport_->commands.clear();
    transport_->Reply(Good(16), Profile(profile));
    TDiscInfo info;
    info.DiscType = 7;
    EXPECT_FALSE(lib_.GetDiscInfo(drive_, info));
    EXPECT_EQ(info.DiscType, -1);
    EXPECT_EQ(SentOpcodes(), std::vector<uint8_t>{0x46});
  }
  // A drive that will not give its disc information keeps the type it had.
  transport_->Reply(Good(16), Profile(0x0008));
  // Here the profile is known but the second command is refused, with sense key 2 and code 0x3A,
  // medium not present.
  transport_->Reply(Refused(2, 0x3A));
  TDiscInfo info;
  info.DiscType = 7;
  EXPECT_FALSE(lib_.GetDiscInfo(drive_, info));
  EXPECT_EQ(info.DiscType, 7);
}

TEST_F(CdLibScriptedTest, WriteSpeedIsReadBackFromTheCapabilitiesPage) {
  EXPECT_EQ(lib_.SetWriteSpeed(8), -1);
  EXPECT_TRUE(transport_->commands.empty()) << "no drive selected: nothing sent";

  lib_.SelectDevice(&drive_);
  // The replies are used in order: an empty success for SET CD SPEED, then the capabilities page
  // that the speed is read back from.
  transport_->Reply(Good(0));
  transport_->Reply(Good(40), CapabilitiesPage(1411));
  EXPECT_EQ(lib_.SetWriteSpeed(8), 8) << "1411 kB/s is 7.99x";
  ASSERT_EQ(SentOpcodes(), (std::vector<uint8_t>{0xBB, 0x5A}));
  // Bytes 4 and 5 of the SET CD SPEED command carry the write speed in kB/s. Eight times 176.4 is
  // 1411.2, sent rounded up as 1412.
  EXPECT_EQ(ReadBigEndian16(&transport_->commands[0].command.cdb[4]), 1412);

  // Whichever step fails, the answer is -1 and not the speed asked for. In the last case the speed
  // is accepted, but the page states only 6 bytes and so ends before the write speed at offset 20.
  const struct {
    const char* name;
    std::vector<ScriptedReply> replies;
  } refusals[] = {
      {"speed refused", {{Refused(5, 0x20), {}}}},
      {"page refused", {{Good(0), {}}, {Refused(5, 0x24), {}}}},
      {"page too short", {{Good(0), {}}, {Good(16), {0, 14, 0, 0, 0, 0, 0, 0, 0x2A, 6}}}},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    for (const ScriptedReply& reply : r.replies) transport_->replies.push_back(reply);
    EXPECT_EQ(lib_.SetWriteSpeed(4), -1);
    transport_->replies.clear();
  }
}

TEST(DriveBusyTest, OneLongOperationAtATime) {
  // No transport is opened here: the busy state works without Initialize.
  ScriptedInteraction interaction;
  TCDLib lib(interaction);
  std::optional<DriveBusy::Token> first = lib.BeginLongOperation();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(lib.Busy());
  EXPECT_FALSE(lib.BeginLongOperation().has_value()) << "a second click while the first runs";

  // Handed on, the token still holds the drive.
  DriveBusy::Token moved = std::move(*first);
  // Destroys the token that was moved from. It no longer holds anything, so this must not free the
  // drive under the token that took over.
  first.reset();
  EXPECT_TRUE(lib.Busy());
  EXPECT_FALSE(lib.BeginLongOperation().has_value());

  {
    DriveBusy::Token done = std::move(moved);
  }
  EXPECT_FALSE(lib.Busy());
  std::optional<DriveBusy::Token> next = lib.BeginLongOperation();
  EXPECT_TRUE(next.has_value());

  // A token replaced by another frees what it held.
  DriveBusy other;
  // The exchange empties next and moves its token out, which leaves replaced as the only holder.
  // Otherwise the assignment below could not free the facade.
  DriveBusy::Token replaced = *std::exchange(next, std::nullopt);
  replaced = *other.TryBegin();
  EXPECT_FALSE(lib.Busy());
  EXPECT_TRUE(other.Busy());
}

// Sizes as the disc command and the backup see them: a DVD's TOC is asked for with LBA
// addresses, whose sizes MSF cannot hold.
TEST_F(CdLibOnMediaTest, TocTracksOfCdsAndOfDvdsLargerThanMsfReaches) {
  const std::string cdIso = Iso();
  const auto cdBlocks = static_cast<uint32_t>(fs::file_size(cdIso) / 2048);
  const fs::path bigIso = tree_.Path() / "big.iso";
  WriteFileBytes(bigIso, "");
  // At 75 blocks a second this is about 499 minutes, while the minute byte of an MSF address ends
  // at 255.
  fs::resize_file(bigIso, uint64_t{2248032} * 2048);  // sparse: no room taken
  const struct {
    const char* name;
    std::string image;
    MediumType type;
    uint32_t length;
  } cases[] = {
      {"CD-ROM", cdIso, MediumType::CdRom, cdBlocks},
      {"small DVD-ROM", cdIso, MediumType::DvdRom, cdBlocks},
      {"DVD-ROM beyond 255 minutes", bigIso.string(), MediumType::DvdRom, 2248032},
  };
  for (const auto& c : cases) {
    const std::string medium = MediumPath(std::string(c.name) + ".medium");
    WriteMediumFile(medium, MakePressedMedium(medium, c.image, c.type));
    auto lib = Facade({medium});
    lib->ListDevices(false);
    const TDeviceEntry& drive = lib->Devices().Entries[0];
    TDiscInfo info;
    ASSERT_TRUE(lib->GetDiscInfo(drive, info)) << c.name;
    // The last argument asks for LBA addresses and is true for DVD types only, so the two small
    // cases cover both address forms with the same image.
    const std::vector<TocTrack> tracks = ReadTocTracks(lib->Context(), drive, IsDvdDiscType(info.DiscType));
    ASSERT_EQ(tracks.size(), 1u) << c.name;
    EXPECT_EQ(tracks[0].start, 0u) << c.name;
    EXPECT_EQ(tracks[0].length, c.length) << c.name;
  }
}

TEST(TocTracksTest, TracksEndAtTheNextOneAndStayInsideTheReply) {
  // Header, then descriptors (ADR/control, track, MSF in bytes 5-7).
  const auto toc = [](uint16_t stated, std::initializer_list<std::array<uint8_t, 5>> entries) {
    // Room for the four-byte header and 100 descriptors of eight bytes. The stated length is set
    // apart from the entries given, so that it can be too small or too large for them.
    std::vector<uint8_t> bytes(804, 0);
    WriteBigEndian16(bytes.data(), stated);
    std::size_t at = 4;
    for (const auto& e : entries) {
      bytes[at + 1] = e[0];
      bytes[at + 2] = e[1];
      bytes[at + 5] = e[2];
      bytes[at + 6] = e[3];
      bytes[at + 7] = e[4];
      at += 8;
    }
    return bytes;
  };
  // Writes each track as number:control@start+length.
  const auto text = [](const std::vector<TocTrack>& tracks) {
    std::string t;
    for (const TocTrack& track : tracks)
      t += std::to_string(track.number) + ":" + std::to_string(track.control) + "@" + std::to_string(track.start) +
           "+" + std::to_string(track.length) + " ";
    return t;
  };
  // Starts are MSF less 150 frames: 0:24:55 is 1855 frames, so block 1705. A track ends where the
  // next descriptor begins, with 0xAA as the lead-out. The stated length counts the bytes behind
  // its own field, so 18 covers two descriptors and 10 only one. Starts and lengths that would
  // fall below zero become 0.
  const struct {
    const char* name;
    std::vector<uint8_t> reply;
    std::string tracks;
  } cases[] = {
      {"QEMU's disc", toc(18, {{0x14, 1, 0, 2, 0}, {0x16, 0xAA, 0, 24, 55}}), "1:4@0+1705 "},
      {"audio then data",
       toc(26, {{0x10, 1, 0, 2, 0}, {0x14, 2, 1, 0, 0}, {0x10, 0xAA, 2, 0, 0}}),
       "1:0@0+4350 2:4@4350+4500 "},
      {"stated length cuts the lead-out off", toc(10, {{0x14, 1, 0, 2, 0}, {0x14, 0xAA, 0, 24, 55}}), "1:4@0+0 "},
      {"stated length beyond the buffer", toc(0xFFFF, {{0x14, 1, 0, 2, 0}, {0x14, 0xAA, 0, 24, 55}}), "1:4@0+1705 "},
      {"lead-out in front of the track", toc(18, {{0x14, 1, 0, 24, 55}, {0x14, 0xAA, 0, 2, 0}}), "1:4@1705+0 "},
      {"start below the 150-frame offset", toc(10, {{0x14, 1, 0, 1, 0}}), "1:4@0+0 "},
      {"too short for a header", std::vector<uint8_t>{0, 10}, ""},
      {"no track 0, nothing behind the lead-out",
       toc(34, {{0x14, 0, 0, 2, 0}, {0x14, 1, 0, 2, 0}, {0x14, 0xAA, 0, 24, 55}, {0x14, 2, 0, 30, 0}}),
       "1:4@0+1705 "},
  };
  // The track's control value is the low half of its descriptor's first byte, so 0x14 reads as 4,
  // a data track, and 0x10 as 0, audio.
  for (const auto& c : cases) EXPECT_EQ(text(TocTracks(c.reply)), c.tracks) << c.name;
}

}  // namespace
}  // namespace voluminar::test
