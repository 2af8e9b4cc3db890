// Commands that change the drive's state: tray, cache, sessions, erasing, speed.

#include <chrono>

#include "core/drive/byte_order.h"
#include "core/drive/drive_messages.h"
#include "core/drive/mmc_request.h"
#include "core/drive/sense_text.h"
#include "core/platform/interaction.h"

namespace voluminar {

using namespace mmc;

// True needs both a completed call and, through the pass-through, a drive that reported no error.
// A drive that refuses gives false without a message, since the prefix is shown just for a call
// that the system refused.
bool Lock_Unlock(MmcContext& ctx, const TDeviceEntry& entry, bool lock) {
  ScsiCommand command = Command(6, {0x1E}, DataDirection::FromDrive, 5);
  command.cdb[4] = lock ? 1 : 0;
  return SenseSucceeded(ctx, Run(ctx, entry, command), "Lock_Unlock: ");
}

bool Load_Unload(MmcContext& ctx, const TDeviceEntry& entry, bool load) {
  ScsiCommand command = Command(6, {0x1B}, DataDirection::FromDrive, 120);
  // Bit 1 asks for the tray to move and bit 0 picks the direction: 0x03 loads, 0x02 ejects.
  command.cdb[4] = load ? 0x03 : 0x02;
  return SenseSucceeded(ctx, Run(ctx, entry, command), "Load_Unload: ");
}

bool SyncCache(MmcContext& ctx, const TDeviceEntry& entry, bool immediate, uint32_t lba,
               uint16_t blockCount) {
  ScsiCommand command = Command(10, {0x35}, DataDirection::FromDrive, 600);
  // With the immediate bit set the drive may answer before the cache is written, so true then
  // means accepted and not finished.
  command.cdb[1] = immediate ? 0x02 : 0x00;
  WriteBigEndian32(&command.cdb[2], lba);
  WriteBigEndian16(&command.cdb[7], blockCount);
  const ScsiOutcome& outcome = Run(ctx, entry, command);
  if (!CallSucceeded(ctx, outcome, "SyncCache: ")) return false;
  // A refusal by the drive gets its own message here, which SenseSucceeded would not show.
  if (const uint8_t code = DriveErrorCode(ctx, outcome); code != 0) {
    ctx.interaction.Error(SyncCacheErrorMessage(code));
    return false;
  }
  return true;
}

bool SendCueSheet(MmcContext& ctx, const TDeviceEntry& entry, std::span<const uint8_t> sheet) {
  ScsiCommand command = Command(10, {0x5D}, DataDirection::ToDrive, 60);
  const auto length = static_cast<uint32_t>(sheet.size());
  // The sheet's size is a 24-bit field in bytes 6-8: ten entries of 8 bytes make 80, sent as 00 00
  // 50.
  command.cdb[6] = static_cast<uint8_t>(length >> 16);
  WriteBigEndian16(&command.cdb[7], static_cast<uint16_t>(length));
  // The drive only reads from it.
  command.buffer = length > 0 ? const_cast<uint8_t*>(sheet.data()) : nullptr;
  command.transferLength = length;
  // Run has filled ctx.last by the time the status is read. The status test matters under ASPI,
  // where DriveErrorCode is 0 whatever the drive said; through the pass-through a bad status has
  // already failed SenseSucceeded.
  return SenseSucceeded(ctx, Run(ctx, entry, command), "") && ctx.last.status == 0;
}

namespace {

// Serves both as the close command's own timeout and as the limit of the wait that follows it.
constexpr uint32_t kCloseTimeoutSeconds = 360;

// After an immediate close the drive works on its own; it answers TEST UNIT READY again once
// done. Returns the sense code of the last unready answer when it never became ready in time
// or answered what no wait cures, 0 once it is ready.
uint8_t WaitUntilReady(MmcContext& ctx, const TDeviceEntry& entry) {
  using std::chrono::milliseconds;
  constexpr milliseconds kFirstWait{2000};
  constexpr milliseconds kBetweenTries{250};
  const milliseconds limit{std::chrono::seconds(kCloseTimeoutSeconds)};
  const auto started = std::chrono::steady_clock::now();
  // Two clocks bound the loop: the pauses asked for, which still add up when ctx.pause returns at
  // once, and real time, which also counts slow commands. With instant pauses a real drive gets
  // 2000 ms and then 1432 pauses of 250 ms before paused reaches 360000.
  milliseconds paused{0};
  // An emulated drive has closed by the time it answers; a real one works on by itself.
  if (entry.Kind != DriveKind::Emulated) {
    ctx.pause(kFirstWait);
    paused += kFirstWait;
  }
  for (;;) {
    if (TestUnitReady(ctx, entry)) return 0;
    // TestUnitReady puts its own outcome back into ctx.last after asking the mechanism status, so
    // this is the readiness answer.
    const uint8_t code = DriveErrorCode(ctx, ctx.last);
    if (!WaitMayCure(ctx.last) || paused >= limit || std::chrono::steady_clock::now() - started >= limit)
      return code != 0 ? code : uint8_t{0x70};
    ctx.interaction.ProcessEvents();
    ctx.pause(kBetweenTries);
    paused += kBetweenTries;
  }
}

}  // namespace

bool CloseSession(MmcContext& ctx, const TDeviceEntry& entry, bool closeSession, uint16_t track) {
  ScsiCommand command = Command(10, {0x5B, 0x01}, DataDirection::FromDrive, kCloseTimeoutSeconds);
  command.cdb[2] = closeSession ? 2 : 1;
  WriteBigEndian16(&command.cdb[4], track);
  // Held as a copy, because Run returns a reference to ctx.last and the readiness polling
  // overwrites that.
  const ScsiOutcome outcome = Run(ctx, entry, command);
  if (!CallSucceeded(ctx, outcome, CloseSessionCallPrefix(entry.DevicePath, closeSession, track)))
    return false;
  if (!ctx.transport.PassThrough()) return true;

  uint8_t code = WaitUntilReady(ctx, entry);
  // An error from the wait takes precedence; the close command's own sense is looked at once the
  // drive is ready.
  if (code == 0) code = DriveErrorCode(ctx, outcome);
  // Gives the caller the answer to the close itself, not to the last readiness test.
  ctx.last = outcome;
  if (code == 0) return true;
  ctx.interaction.Error(closeSession ? CloseSessionErrorMessage(code)
                                     : CloseTrackErrorMessage(code, track));
  return false;
}

bool BlankDisc(MmcContext& ctx, const TDeviceEntry& entry, uint32_t startAddress, uint8_t blankingType) {
  // The blanking type fills the whole of byte 1, so any flag bits in it reach the drive as they
  // are.
  ScsiCommand command = Command(12, {0xA1, blankingType}, DataDirection::ToDrive, 600);
  WriteBigEndian32(&command.cdb[2], startAddress);
  return SenseSucceeded(ctx, Run(ctx, entry, command), "Blank Disc: ");
}

bool SetSpeed(MmcContext& ctx, const TDeviceEntry& entry, int speed) {
  ScsiCommand command = Command(12, {0xBB, 0x00, 0xFF, 0xFF}, DataDirection::ToDrive, 5);
  // Bytes 2-3 above ask for the maximum read speed; the write speed goes behind them, so 4x is
  // sent as 706.
  WriteBigEndian16(&command.cdb[4], WriteSpeedKilobytes(speed));
  return SenseSucceeded(ctx, Run(ctx, entry, command), "Set Speed: ");
}

}  // namespace voluminar
