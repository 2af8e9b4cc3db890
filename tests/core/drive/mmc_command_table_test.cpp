// Every MMC command's request as it leaves the program: CDB bytes, direction, length, time-out
// and sense length through the pass-through, and the same as the ASPI manager sees it in its
// execute-SCSI block.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/drive/aspi_blocks.h"
#include "core/drive/aspi_transport.h"
#include "core/drive/mmc_commands.h"
#include "core/drive/recording_transport.h"
#include "support/scripted_interaction.h"

namespace voluminar {
namespace {

using test::RecordingTransport;
using test::ScriptedInteraction;

// One row serves both tests, so each command must produce the same CDB, direction and length on
// either path. The time-out, the sense length and the handle choice are compared for the
// pass-through only.
struct CommandCase {
  std::string name;
  // Takes the context and not a transport, so the same call runs unchanged over the recording
  // transport and over ASPI.
  std::function<void(MmcContext&, TDeviceEntry&)> run;
  std::vector<uint8_t> cdb;  // its size is the CDB length
  // Stated even when nothing is moved: BlankDisc and SetSpeed say ToDrive with length 0, the other
  // commands without data FromDrive.
  DataDirection direction;
  uint32_t transferLength;
  uint32_t timeoutSeconds;
  // The four mode page commands ask for 14 bytes instead. The ASPI block says 14 for every row,
  // whatever stands here.
  uint8_t senseLength = 32;
  // Set for ReadCD, Write10 and Read10, the rows that move sectors.
  bool onCallerHandle = false;
};

// Sized by each row to what its command needs, as a smaller buffer can be refused before anything
// is sent. The row's lambda keeps it alive until the command has returned.
std::vector<uint8_t> Buffer(std::size_t size) { return std::vector<uint8_t>(size); }

const std::vector<CommandCase>& Cases() {
  using D = DataDirection;
  // Static, so the reference returned stays valid, and built at the first call, so it does not
  // depend on the order in which globals are initialised. Lengths appear in the CDBs high byte
  // first: 804 is 03 24, 440 is 01 B8.
  static const std::vector<CommandCase> cases = {
      {"TestUnitReady", [](MmcContext& c, TDeviceEntry& e) { TestUnitReady(c, e); },
       {0x00, 0, 0, 0, 0, 0}, D::FromDrive, 0, 5},
      {"MechanismStatus",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(48); MechanismStatus(c, e, b); },
       {0xBD, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x30, 0, 0}, D::FromDrive, 48, 120},
      // LUN 3 of the entry in bits 5-7 of byte 1.
      {"Inquiry", [](MmcContext& c, TDeviceEntry& e) { Inquiry(c, e); },
       {0x12, 0x60, 0, 0, 36, 0}, D::FromDrive, 36, 5},
      {"ReadDiscInformation",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(34); ReadDiscInformation(c, e, b); },
       {0x51, 0, 0, 0, 0, 0, 0, 0x00, 0x22, 0}, D::FromDrive, 34, 5},
      {"GetProfile", [](MmcContext& c, TDeviceEntry& e) { GetProfile(c, e); },
       {0x46, 0x02, 0, 0, 0, 0, 0, 0x00, 0x72, 0}, D::FromDrive, 114, 5},
      {"ReadTOC format 0",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(804); ReadTOC(c, e, b, 0); },
       {0x43, 0x02, 0x00, 0, 0, 0, 0, 0x03, 0x24, 0}, D::FromDrive, 804, 5},
      {"ReadTOC format 1",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(804); ReadTOC(c, e, b, 1); },
       {0x43, 0x02, 0x01, 0, 0, 0, 0, 0x03, 0x24, 0}, D::FromDrive, 804, 5},
      {"ReadTOC format 4 (ATIP)",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(32); ReadTOC(c, e, b, 4); },
       {0x43, 0x02, 0x04, 0, 0, 0, 0, 0x00, 0x20, 0}, D::FromDrive, 32, 5},
      {"ReadTrackInformation",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(38); ReadTrackInformation(c, e, 3, b); },
       {0x52, 0x01, 0, 0, 0, 3, 0, 0x00, 0x26, 0}, D::FromDrive, 38, 5},
      {"ModeSense10",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(60); ModeSense10(c, e, b, 60, 0x05); },
       {0x5A, 0x08, 0x05, 0, 0, 0, 0, 0x00, 0x3C, 0}, D::FromDrive, 60, 5, 14},
      {"ModeSense2A",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(440); ModeSense2A(c, e, b); },
       {0x5A, 0x08, 0x2A, 0, 0, 0, 0, 0x01, 0xB8, 0}, D::FromDrive, 440, 5, 14},
      // 21 bytes are wanted; asked as 22.
      {"ReadDvdStructure",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(21); ReadDvdStructure(c, e, b); },
       {0xAD, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x16, 0, 0}, D::FromDrive, 22, 5},
      {"ModeSelect10",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(100); ModeSelect10(c, e, b, 60, 0x05); },
       {0x55, 0x10, 0, 0, 0, 0, 0, 0x00, 0x3C, 0}, D::ToDrive, 60, 5, 14},
      {"SetWriteParameters",
       [](MmcContext& c, TDeviceEntry& e) { SetWriteParameters(c, e, WriteParameterChoice{}); },
       {0x55, 0x10, 0, 0, 0, 0, 0, 0x00, 0x3C, 0}, D::ToDrive, 60, 5, 14},
      {"Lock_Unlock lock", [](MmcContext& c, TDeviceEntry& e) { Lock_Unlock(c, e, true); },
       {0x1E, 0, 0, 0, 1, 0}, D::FromDrive, 0, 5},
      {"Lock_Unlock unlock", [](MmcContext& c, TDeviceEntry& e) { Lock_Unlock(c, e, false); },
       {0x1E, 0, 0, 0, 0, 0}, D::FromDrive, 0, 5},
      {"Load_Unload load", [](MmcContext& c, TDeviceEntry& e) { Load_Unload(c, e, true); },
       {0x1B, 0, 0, 0, 0x03, 0}, D::FromDrive, 0, 120},
      {"Load_Unload eject", [](MmcContext& c, TDeviceEntry& e) { Load_Unload(c, e, false); },
       {0x1B, 0, 0, 0, 0x02, 0}, D::FromDrive, 0, 120},
      {"SyncCache immediate",
       [](MmcContext& c, TDeviceEntry& e) { SyncCache(c, e, true, 0x01020304, 0x0506); },
       {0x35, 0x02, 0x01, 0x02, 0x03, 0x04, 0, 0x05, 0x06, 0}, D::FromDrive, 0, 600},
      {"SyncCache", [](MmcContext& c, TDeviceEntry& e) { SyncCache(c, e, false, 0, 0); },
       {0x35, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}, D::FromDrive, 0, 600},
      {"CloseSession track", [](MmcContext& c, TDeviceEntry& e) { CloseSession(c, e, false, 3); },
       {0x5B, 0x01, 0x01, 0, 0, 3, 0, 0, 0, 0}, D::FromDrive, 0, 360},
      {"CloseSession session", [](MmcContext& c, TDeviceEntry& e) { CloseSession(c, e, true, 0); },
       {0x5B, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0}, D::FromDrive, 0, 360},
      {"BlankDisc", [](MmcContext& c, TDeviceEntry& e) { BlankDisc(c, e, 0x00102030, 0x11); },
       {0xA1, 0x11, 0x00, 0x10, 0x20, 0x30, 0, 0, 0, 0, 0, 0}, D::ToDrive, 0, 600},
      // 4 x 176.5 kB/s = 706 = 0x02C2; the read speed always the maximum.
      {"SetSpeed 4", [](MmcContext& c, TDeviceEntry& e) { SetSpeed(c, e, 4); },
       {0xBB, 0, 0xFF, 0xFF, 0x02, 0xC2, 0, 0, 0, 0, 0, 0}, D::ToDrive, 0, 5},
      {"SetSpeed maximum", [](MmcContext& c, TDeviceEntry& e) { SetSpeed(c, e, 0); },
       {0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, D::ToDrive, 0, 5},
      {"ReadCD",
       [](MmcContext& c, TDeviceEntry& e) {
         // Two sectors of 2352 bytes, the 4704 of the row. The address fills bytes 2-5 of the CDB,
         // the count the three bytes 6-8, and 0xF8 passes unchanged into byte 9.
         auto b = Buffer(2 * 2352);
         ReadCD(c, e, b, 0x11223344, 2, 2352, 0xF8);
       },
       {0xBE, 0, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x02, 0xF8, 0, 0}, D::FromDrive, 4704, 60, 32, true},
      {"Write10",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(2 * 2048); Write10(c, e, b, 0x100, 2, 2048); },
       {0x2A, 0, 0, 0, 0x01, 0x00, 0, 0x00, 0x02, 0}, D::ToDrive, 4096, 60, 32, true},
      {"Read10",
       [](MmcContext& c, TDeviceEntry& e) { auto b = Buffer(3 * 2048); Read10(c, e, b, 16, 3); },
       {0x28, 0, 0, 0, 0, 0x10, 0, 0x00, 0x03, 0}, D::FromDrive, 6144, 60, 32, true},
      {"CDROMCapacity",
       [](MmcContext& c, TDeviceEntry& e) { uint32_t l = 0, s = 0; CDROMCapacity(c, e, l, s); },
       {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, D::FromDrive, 8, 5},
  };
  return cases;
}

// Adapter, target and LUN all differ, so a mix-up between them shows in the ASPI block. LUN 3
// shifted left by five bits is the 0x60 in the Inquiry row; byte 1 of the other rows does not
// carry it.
TDeviceEntry Entry() {
  TDeviceEntry entry;
  entry.DevicePath = "/dev/sr0";
  entry.HostAdapter = 1;
  entry.Target = 2;
  entry.Lun = 3;
  return entry;
}

class CommandTable : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandTable, PassThroughRequest) {
  const CommandCase& c = GetParam();
  // Nothing is queued, so each command is answered with success, and no row should show a box.
  RecordingTransport transport(true);
  ScriptedInteraction interaction;
  test::CountedPause pause;
  MmcContext ctx{transport, interaction, pause.Function()};
  TDeviceEntry entry = Entry();
  c.run(ctx, entry);

  ASSERT_FALSE(transport.commands.empty());
  // Only the first command is compared. CloseSession goes on to poll the drive after its close,
  // and those commands belong to other rows.
  const ScsiCommand& sent = transport.commands.front().command;
  // Has to hold before the next two lines, which use the length to split the array into the CDB
  // and its unused rest. The rest must be zero, so that a shorter command carries nothing left
  // over.
  ASSERT_EQ(sent.cdbLength, c.cdb.size());
  EXPECT_EQ(std::vector<uint8_t>(sent.cdb.begin(), sent.cdb.begin() + sent.cdbLength), c.cdb);
  EXPECT_TRUE(std::all_of(sent.cdb.begin() + sent.cdbLength, sent.cdb.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(sent.direction, c.direction);
  EXPECT_EQ(sent.transferLength, c.transferLength);
  // The buffer is null exactly when nothing is moved.
  EXPECT_EQ(sent.buffer != nullptr, c.transferLength > 0);
  EXPECT_EQ(sent.timeoutSeconds, c.timeoutSeconds);
  EXPECT_EQ(sent.senseLength, c.senseLength);
  EXPECT_EQ(sent.onCallerHandle, c.onCallerHandle);
  EXPECT_TRUE(interaction.boxes.empty());
}

TEST_P(CommandTable, AspiBlock) {
  const CommandCase& c = GetParam();
  std::vector<std::array<uint8_t, sizeof(AspiExecuteScsiBlock)>> blocks;
  AspiManager manager;
  // Stands in for the ASPI manager. Each request is completed at once, in its status byte as well
  // as in the return value, so the transport finds it finished whichever of the two it looks at.
  manager.sendCommand = [&](void* request) -> uint32_t {
    auto* bytes = static_cast<uint8_t*>(request);
    // Requests of other kinds are completed too but not kept, so blocks.front() is the first SCSI
    // command.
    if (bytes[0] == kAspiExecuteScsi) {
      blocks.emplace_back();
      // Copied during the call, because the block belongs to the transport and need not outlive
      // it. The copy is taken before the status is written.
      std::memcpy(blocks.back().data(), request, sizeof(AspiExecuteScsiBlock));
    }
    bytes[1] = kAspiCompleted;
    return kAspiCompleted;
  };
  manager.supportInfo = [] { return 0x0100u; };
  ScriptedInteraction interaction;
  test::CountedPause pause;
  AspiTransport transport(manager, interaction, pause.Function());
  MmcContext ctx{transport, interaction, pause.Function()};
  TDeviceEntry entry = Entry();
  c.run(ctx, entry);

  ASSERT_FALSE(blocks.empty());
  const auto& block = blocks.front();
  uint32_t bufferLength = 0;
  uint64_t bufferPointer = 0;
  uint64_t completion = 0;
  // Fields are picked out by their byte offsets and not through AspiExecuteScsiBlock, so the
  // layout itself is tested. The pointers take eight bytes each, and memcpy avoids any question of
  // alignment.
  std::memcpy(&bufferLength, &block[12], 4);
  std::memcpy(&bufferPointer, &block[16], 8);
  std::memcpy(&completion, &block[32], 8);
  EXPECT_EQ(block[0], 2);
  EXPECT_EQ(block[2], 1);  // host adapter
  // One of the two flags is set even without data: SetSpeed moves nothing and still has 0x10.
  EXPECT_EQ(block[3], c.direction == DataDirection::FromDrive ? 0x08 : 0x10);
  EXPECT_EQ(block[8], 2);  // target
  EXPECT_EQ(block[9], 3);  // LUN
  EXPECT_EQ(bufferLength, c.transferLength);
  EXPECT_EQ(bufferPointer != 0, c.transferLength > 0);
  // A fixed 14 and not c.senseLength, which is 32 for most rows.
  EXPECT_EQ(block[24], 14);  // sense length
  EXPECT_EQ(block[25], c.cdb.size());
  // Zero: the block names nothing to be notified on completion.
  EXPECT_EQ(completion, 0u);
  // The CDB starts at byte 60 and has room for 16 bytes, up to 76. A 6-byte command thus leaves
  // ten behind it, a 12-byte one four, and these are checked for zero below.
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 60, block.begin() + 60 + c.cdb.size()), c.cdb);
  // Bytes that no command fills. They must be zero, so a block that was not cleared before use
  // shows up here.
  for (std::size_t offset : {4u, 5u, 6u, 7u, 10u, 11u, 28u, 29u, 30u, 31u}) EXPECT_EQ(block[offset], 0) << offset;
  EXPECT_TRUE(std::all_of(block.begin() + 40, block.begin() + 60, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(block.begin() + 60 + static_cast<std::ptrdiff_t>(c.cdb.size()), block.begin() + 76,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(interaction.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, CommandTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<CommandCase>& param) {
                           std::string name = param.param.name;
                           // GoogleTest allows only letters, digits and underscores, so "ReadTOC
                           // format 4 (ATIP)" becomes "ReadTOC_format_4__ATIP_". Names must still
                           // differ after this. The cast is needed because isalnum is undefined
                           // for negative values, which a plain char can have.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace voluminar
