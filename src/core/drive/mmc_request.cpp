/*
 * Carries a command from its CDB to a judged result. Command builds the request, Run executes it
 * and stores the outcome in the context, and RunForReply wraps Run to bound and clear the reply.
 * CallSucceeded then judges the call and DriveErrorCode the drive's answer, with SenseSucceeded
 * joining the two. Outcomes are handed back as references to ctx.last, so they must be judged or
 * copied before the next command runs.
 */
#include "core/drive/mmc_request.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "core/drive/byte_order.h"
#include "core/drive/drive_messages.h"
#include "core/platform/interaction.h"

namespace voluminar::mmc {

ScsiCommand Command(uint8_t cdbLength, std::initializer_list<uint8_t> leadingBytes,
                    DataDirection direction, uint32_t timeoutSeconds) {
  ScsiCommand command;
  command.cdbLength = cdbLength;
  // The bytes are copied without a check, so there must be no more of them than the CDB array
  // holds; callers fill in the remaining fields afterwards.
  std::copy(leadingBytes.begin(), leadingBytes.end(), command.cdb.begin());
  command.direction = direction;
  command.timeoutSeconds = timeoutSeconds;
  return command;
}

const ScsiOutcome& Run(MmcContext& ctx, const TDeviceEntry& entry, const ScsiCommand& command) {
  ctx.last = ctx.transport.Execute(entry, command);
  return ctx.last;
}

// The two length bytes are not part of their own count: a field of 32 means a 34-byte reply. The
// result may exceed what arrived, and RunForReply takes the smaller.
std::size_t LengthIn16BitHeader(std::span<const uint8_t> arrived) {
  if (arrived.size() < 2) return arrived.size();
  return 2u + ReadBigEndian16(arrived.data());
}

std::size_t LengthIn32BitHeader(std::span<const uint8_t> arrived) {
  if (arrived.size() < 4) return arrived.size();
  return 4u + static_cast<std::size_t>(ReadBigEndian32(arrived.data()));
}

// The allocation length inside the CDB is not touched here; the caller must already have written
// the even count there. The command is taken by value, so setting its buffer leaves the caller's
// copy alone.
const ScsiOutcome& RunForReply(MmcContext& ctx, const TDeviceEntry& entry, ScsiCommand command,
                               std::span<uint8_t> reply, uint32_t length,
                               const StatedLength& stated) {
  RequireBuffer(reply.size(), length, "reply");
  const uint32_t asked = length + (length & 1u);
  std::fill_n(reply.begin(), length, uint8_t{0});
  // An odd length is asked one byte longer into a buffer of our own, so the caller's bytes
  // beyond `length` stay untouched.
  std::vector<uint8_t> evenBuffer;
  uint8_t* target = reply.data();
  if (asked != length) {
    evenBuffer.assign(asked, 0);
    target = evenBuffer.data();
  }
  command.direction = DataDirection::FromDrive;
  command.buffer = asked > 0 ? target : nullptr;
  command.transferLength = asked;
  const ScsiOutcome& outcome = Run(ctx, entry, command);

  // Stays 0 when the call was not delivered, so the whole reply is cleared below. Otherwise the
  // smallest of three bounds wins: of 22 bytes moved for a length of 21, 21 count, and a header
  // stating 18 cuts that to 20.
  std::size_t valid = 0;
  if (outcome.delivered) {
    valid = std::min<std::size_t>(outcome.transferred, length);
    if (stated) valid = std::min(valid, stated(std::span<const uint8_t>(target, valid)));
  }
  if (target != reply.data()) std::copy_n(target, valid, reply.begin());
  std::fill(reply.begin() + static_cast<std::ptrdiff_t>(valid),
            reply.begin() + static_cast<std::ptrdiff_t>(length), uint8_t{0});
  return outcome;
}

bool CallSucceeded(MmcContext& ctx, const ScsiOutcome& outcome, const std::string& prefix) {
  if (outcome.delivered) return true;
  // A device that could not be opened, or an empty prefix, gives false without a message.
  if (ctx.transport.PassThrough() && outcome.deviceOpened && !prefix.empty())
    ctx.interaction.Error(prefix + SystemErrorText(outcome.systemError));
  return false;
}

uint8_t DriveErrorCode(const MmcContext& ctx, const ScsiOutcome& outcome) {
  // An undelivered call also gives 0, so 0 alone is not success; CallSucceeded has to be asked as
  // well.
  if (!ctx.transport.PassThrough() || !outcome.delivered) return 0;
  if (outcome.sense[0] != 0) return outcome.sense[0];
  // A bad status without sense bytes is still the drive's refusal.
  return outcome.status != 0 ? uint8_t{0x70} : uint8_t{0};
}

bool SenseSucceeded(MmcContext& ctx, const ScsiOutcome& outcome, const std::string& prefix) {
  return CallSucceeded(ctx, outcome, prefix) && DriveErrorCode(ctx, outcome) == 0;
}

void RequireBuffer(std::size_t have, uint64_t need, const char* command) {
  if (have < need)
    throw std::invalid_argument(std::string(command) + ": buffer of " + std::to_string(have) +
                                " bytes for " + std::to_string(need));
}

}  // namespace voluminar::mmc
