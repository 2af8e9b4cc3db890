// The bulk transfers of backup and burn loops. They run on the descriptor the loop keeps in the
// entry's Handle.

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/drive/byte_order.h"
#include "core/drive/drive_messages.h"
#include "core/drive/mmc_request.h"
#include "core/drive/sense_text.h"
#include "core/platform/interaction.h"

namespace voluminar {

using namespace mmc;

namespace {
constexpr uint32_t kTransferTimeoutSeconds = 60;

// Bytes beyond what the drive moved are zeroed, so no earlier sector shows through.
void ZeroBeyondTransferred(const ScsiOutcome& outcome, std::span<uint8_t> data) {
  // A call that was not delivered counts as nothing moved and clears the whole range. If 2048 of
  // 4096 bytes came, bytes 2048 to 4095 are zeroed.
  const std::size_t moved = outcome.delivered ? std::min<std::size_t>(outcome.transferred, data.size()) : 0;
  std::fill(data.begin() + static_cast<std::ptrdiff_t>(moved), data.end(), uint8_t{0});
}
}  // namespace

// The drive is told the block count and the flags but not blockSize, so the caller must pass the
// size that those flags yield per sector; the buffer and transfer length rest on it.
bool ReadCD(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> buffer, uint32_t lba,
            uint32_t blockCount, uint32_t blockSize, uint8_t flags) {
  // Multiplied in 64 bits so that a large request is caught below instead of wrapping round to a
  // small length that would pass the buffer check.
  const uint64_t length = uint64_t{blockCount} * blockSize;
  // The CDB holds the count in 24 bits and the transfer length is a 32-bit number; a value beyond
  // either would be cut.
  if (blockCount > 0xFFFFFF || length > 0xFFFFFFFFu)
    throw std::invalid_argument("ReadCD: " + std::to_string(blockCount) + " blocks of " +
                                std::to_string(blockSize) + " bytes in one command");
  RequireBuffer(buffer.size(), length, "ReadCD");
  ScsiCommand command = Command(12, {0xBE}, DataDirection::FromDrive, kTransferTimeoutSeconds);
  WriteBigEndian32(&command.cdb[2], lba);
  WriteBigEndian24(&command.cdb[6], blockCount);
  command.cdb[9] = flags;
  command.buffer = length > 0 ? buffer.data() : nullptr;
  command.transferLength = static_cast<uint32_t>(length);
  // Has the command run on the handle the caller keeps open in the entry, so that handle must be
  // there before the loop starts.
  command.onCallerHandle = true;
  const ScsiOutcome& outcome = Run(ctx, entry, command);
  // Done before the outcome is judged, so a failed read also leaves the part that came followed by
  // zeros. Buffer bytes beyond length are not touched.
  ZeroBeyondTransferred(outcome, buffer.first(static_cast<std::size_t>(length)));
  return SenseSucceeded(ctx, outcome, "ReadCD: ");
}

bool Write10(MmcContext& ctx, const TDeviceEntry& entry, std::span<const uint8_t> buffer,
             uint32_t lba, uint16_t blockCount, uint32_t blockLength) {
  // blockLength is not sent to the drive; it sizes the transfer and has to match the block length
  // the drive expects for the track being written.
  const uint64_t length = uint64_t{blockCount} * blockLength;
  if (length > 0xFFFFFFFFu)
    throw std::invalid_argument("Write10: " + std::to_string(blockCount) + " blocks of " +
                                std::to_string(blockLength) + " bytes in one command");
  // A short buffer throws before the command goes out, so nothing of the block run is written.
  RequireBuffer(buffer.size(), length, "Write10");
  ScsiCommand command = Command(10, {0x2A}, DataDirection::ToDrive, kTransferTimeoutSeconds);
  WriteBigEndian32(&command.cdb[2], lba);
  WriteBigEndian16(&command.cdb[7], blockCount);
  // The drive only reads from it.
  command.buffer = length > 0 ? const_cast<uint8_t*>(buffer.data()) : nullptr;
  command.transferLength = static_cast<uint32_t>(length);
  command.onCallerHandle = true;
  const ScsiOutcome& outcome = Run(ctx, entry, command);
  // Call failures and drive refusals are reported apart: the first with the system's text, the
  // second with the block address and the cause taken from the outcome.
  if (!CallSucceeded(ctx, outcome, "Write10: ")) return false;
  if (const uint8_t code = DriveErrorCode(ctx, outcome); code != 0) {
    // The code alone does not tell a write-protected disc from a bad block.
    ctx.interaction.Error(Write10ErrorMessage(code, lba) + " - " + FailureCause(outcome));
    return false;
  }
  return true;
}

bool Read10(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> buffer, uint32_t lba,
            uint16_t blockCount) {
  // Fits 32 bits for any count: 65535 blocks make 134215680 bytes, so no overflow check is needed
  // as in ReadCD.
  const uint32_t length = uint32_t{blockCount} * kUserDataBlock;
  RequireBuffer(buffer.size(), length, "Read10");
  ScsiCommand command = Command(10, {0x28}, DataDirection::FromDrive, kTransferTimeoutSeconds);
  WriteBigEndian32(&command.cdb[2], lba);
  WriteBigEndian16(&command.cdb[7], blockCount);
  command.buffer = length > 0 ? buffer.data() : nullptr;
  command.transferLength = length;
  command.onCallerHandle = true;
  const ScsiOutcome& outcome = Run(ctx, entry, command);
  ZeroBeyondTransferred(outcome, buffer.first(length));
  // A refusal by the drive returns false without a message; the caller finds the sense in
  // ctx.last.
  return SenseSucceeded(ctx, outcome, "Read10: ");
}

}  // namespace voluminar
