// The commands that ask a drive about itself and its medium.

#include <algorithm>
#include <cstring>

#include "core/drive/byte_order.h"
#include "core/drive/drive_messages.h"
#include "core/drive/mmc_request.h"
#include "core/platform/interaction.h"

namespace voluminar {

using namespace mmc;

bool TestUnitReady(MmcContext& ctx, const TDeviceEntry& entry) {
  const ScsiOutcome& outcome =
      Run(ctx, entry, Command(6, {0x00}, DataDirection::FromDrive, 5));
  // Decided before the mechanism status runs, because outcome refers to ctx.last, which that
  // command overwrites.
  const bool ready = SenseSucceeded(ctx, outcome, "");
  if (!ready && ctx.transport.PassThrough() && outcome.delivered) {
    // Some drives only notice a closed tray once asked for their mechanism.
    const ScsiOutcome kept = ctx.last;
    std::array<uint8_t, kMechanismStatusLength> mechanism{};
    MechanismStatus(ctx, entry, mechanism);
    // Callers such as WaitUntilReady read the sense of the readiness test from here, not that of
    // the mechanism status.
    ctx.last = kept;
  }
  return ready;
}

// The empty prefix keeps this quiet when it runs as a side step of TestUnitReady, which may be
// polled many times.
bool MechanismStatus(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply48) {
  ScsiCommand command = Command(12, {0xBD}, DataDirection::FromDrive, 120);
  WriteBigEndian16(&command.cdb[8], kMechanismStatusLength);
  // An 8-byte header whose bytes 6-7 count the slot table behind it.
  const auto stated = [](std::span<const uint8_t> arrived) -> std::size_t {
    // A slot table of 4 bytes makes 12 valid ones; the rest of the 48 are zeroed.
    return arrived.size() < 8 ? arrived.size() : 8u + ReadBigEndian16(&arrived[6]);
  };
  return CallSucceeded(ctx, RunForReply(ctx, entry, command, reply48, kMechanismStatusLength, stated), "");
}

bool Inquiry(MmcContext& ctx, TDeviceEntry& entry) {
  constexpr uint32_t kLength = 36;
  ScsiCommand command = Command(6, {0x12}, DataDirection::FromDrive, 5);
  // The unit number sits in the top three bits of byte 1: Lun 1 gives 0x20.
  command.cdb[1] = static_cast<uint8_t>(entry.Lun << 5);
  command.cdb[4] = kLength;
  std::array<uint8_t, kLength> reply{};
  // Byte 4 counts the bytes behind the first five.
  const auto stated = [](std::span<const uint8_t> arrived) -> std::size_t {
    // A count of 31 gives the full 36 bytes; a smaller one leaves the fields behind it zeroed.
    return arrived.size() < 5 ? arrived.size() : 5u + arrived[4];
  };
  const ScsiOutcome& outcome = RunForReply(ctx, entry, command, reply, kLength, stated);
  // On failure the entry keeps the names it had.
  if (!SenseSucceeded(ctx, outcome, "")) return false;
  std::memcpy(entry.Vendor.data(), &reply[8], entry.Vendor.size());
  std::memcpy(entry.Product.data(), &reply[16], entry.Product.size());
  // The reply ends at byte 36, so Revision may hold at most 4 bytes; a larger field would read
  // past the reply.
  std::memcpy(entry.Revision.data(), &reply[32], entry.Revision.size());
  return true;
}

bool ReadDiscInformation(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply34) {
  ScsiCommand command = Command(10, {0x51}, DataDirection::FromDrive, 5);
  WriteBigEndian16(&command.cdb[7], kDiscInformationLength);
  const ScsiOutcome& outcome = RunForReply(ctx, entry, command, reply34, kDiscInformationLength,
                                           LengthIn16BitHeader);
  if (!CallSucceeded(ctx, outcome, "ReadDiscInformation: ")) return false;
  if (const uint8_t code = DriveErrorCode(ctx, outcome); code != 0) {
    ctx.interaction.Error(ReadDiscInfoErrorMessage(code));
    return false;
  }
  // Must come after RunForReply, which reads the same bytes as big-endian. The bytes 00 20 become
  // the number 32 in host order; reading them as big-endian again on a little-endian machine would
  // give 8192. Other multi-byte fields stay as the drive sent them.
  const uint16_t dataLength = ReadBigEndian16(reply34.data());
  std::memcpy(reply34.data(), &dataLength, sizeof dataLength);
  return true;
}

int GetProfile(MmcContext& ctx, const TDeviceEntry& entry) {
  constexpr uint32_t kLength = 114;
  // The 2 in byte 1 asks for a single feature's data; what is used is the current profile in the
  // header that comes before it.
  ScsiCommand command = Command(10, {0x46, 0x02}, DataDirection::FromDrive, 5);
  WriteBigEndian16(&command.cdb[7], kLength);
  std::array<uint8_t, kLength> reply{};
  const ScsiOutcome& outcome = RunForReply(ctx, entry, command, reply, kLength, LengthIn32BitHeader);
  if (!CallSucceeded(ctx, outcome, "")) return -1;
  // Bytes that did not arrive are zero, so a reply that ends before byte 8 can read as profile 0,
  // which is index 0 and not -1.
  return ProfileToDiscTypeIndex(ReadBigEndian16(&reply[6]));
}

bool ReadTOC(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply, uint8_t format,
             TocAddressing addressing) {
  // The format fixes how large reply must be, 4612 bytes for format 5, and RunForReply throws when
  // it is smaller. The three lengths are even, so the CDB and the transfer agree without rounding.
  const uint32_t length = format == 4 ? kAtipLength : format == 5 ? kCdTextTocLength : kTocLength;
  const uint8_t msfBit = addressing == TocAddressing::Msf ? 0x02 : 0x00;
  ScsiCommand command = Command(10, {0x43, msfBit, format}, DataDirection::FromDrive, 5);
  WriteBigEndian16(&command.cdb[7], static_cast<uint16_t>(length));
  return CallSucceeded(ctx, RunForReply(ctx, entry, command, reply, length, LengthIn16BitHeader), "");
}

bool ReadTrackInformation(MmcContext& ctx, const TDeviceEntry& entry, uint32_t track,
                          std::span<uint8_t> reply38) {
  // The 1 in byte 1 makes the drive read bytes 2-5 as a track number and not as a block address.
  ScsiCommand command = Command(10, {0x52, 0x01}, DataDirection::FromDrive, 5);
  WriteBigEndian32(&command.cdb[2], track);
  WriteBigEndian16(&command.cdb[7], kTrackInformationLength);
  return CallSucceeded(ctx,
                       RunForReply(ctx, entry, command, reply38, kTrackInformationLength,
                                   LengthIn16BitHeader),
                       "ReadTrackInformation: ");
}

bool ReadDvdStructure(MmcContext& ctx, const TDeviceEntry& entry, std::span<uint8_t> reply21) {
  // The 21 bytes that hold the book type and layer sizes; asked as 22 (see RunForReply).
  ScsiCommand command = Command(12, {0xAD}, DataDirection::FromDrive, 5);
  // The extra byte is added by hand because RunForReply rounds the transfer but not the CDB; the
  // two would differ otherwise.
  WriteBigEndian16(&command.cdb[8], kDvdStructureLength + 1);
  return CallSucceeded(ctx,
                       RunForReply(ctx, entry, command, reply21, kDvdStructureLength,
                                   LengthIn16BitHeader),
                       "");
}

bool CDROMCapacity(MmcContext& ctx, const TDeviceEntry& entry, uint32_t& lastLba,
                   uint32_t& blockLength) {
  std::array<uint8_t, 8> reply{};
  // This reply has no length field, so nullptr leaves the bytes moved as the one bound.
  const ScsiOutcome& outcome = RunForReply(
      ctx, entry, Command(10, {0x25}, DataDirection::FromDrive, 5), reply, 8, nullptr);
  if (!SenseSucceeded(ctx, outcome, "CDROMCapacity: ")) return false;
  // This is the address of the last block, not a count: 359 means 360 blocks. Both outputs are
  // written on success alone.
  lastLba = ReadBigEndian32(&reply[0]);
  blockLength = ReadBigEndian32(&reply[4]);
  return true;
}

}  // namespace voluminar
