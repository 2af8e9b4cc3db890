#pragma once
// What every MMC command function does around its own CDB: run it, read its reply within the
// bounds the drive gave, and judge the outcome the way the transport asks.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>

#include "core/drive/mmc_commands.h"

namespace voluminar::mmc {

// A CDB of `length` bytes, zero but for the given leading bytes.
ScsiCommand Command(uint8_t cdbLength, std::initializer_list<uint8_t> leadingBytes,
                    DataDirection direction, uint32_t timeoutSeconds);

// Runs the command and keeps its outcome in ctx.last.
const ScsiOutcome& Run(MmcContext& ctx, const TDeviceEntry& entry, const ScsiCommand& command);

// The length a reply states for itself, given the bytes that arrived; `arrived` when the reply
// is too short to say.
using StatedLength = std::function<std::size_t(std::span<const uint8_t> arrived)>;
// A two-byte length field in bytes 0-1 counting what follows it (most MMC replies).
std::size_t LengthIn16BitHeader(std::span<const uint8_t> arrived);
// A four-byte length field in bytes 0-3 counting what follows it (GET CONFIGURATION).
std::size_t LengthIn32BitHeader(std::span<const uint8_t> arrived);

// Runs a data-in command whose reply fills reply[0, length): asked as an even length, the
// caller's bytes zeroed first, and after the call every byte beyond what arrived or beyond the
// stated length zeroed again. reply must hold at least length bytes.
const ScsiOutcome& RunForReply(MmcContext& ctx, const TDeviceEntry& entry, ScsiCommand command,
                               std::span<uint8_t> reply, uint32_t length,
                               const StatedLength& stated);

// Whether the request itself went through. Pass-through: a device that cannot be opened fails
// silently; a call the system refused shows prefix + the system's text when prefix is not
// empty. ASPI: whether the request completed.
bool CallSucceeded(MmcContext& ctx, const ScsiOutcome& outcome, const std::string& prefix);

// The error code a drive reported (sense byte 0), 0 when it reported none. Never nonzero under
// ASPI, whose sense bytes are not looked at.
uint8_t DriveErrorCode(const MmcContext& ctx, const ScsiOutcome& outcome);

// CallSucceeded, and no error reported by the drive.
bool SenseSucceeded(MmcContext& ctx, const ScsiOutcome& outcome, const std::string& prefix);

// Throws std::invalid_argument when a caller's buffer is smaller than the command moves.
void RequireBuffer(std::size_t have, uint64_t need, const char* command);

}  // namespace voluminar::mmc
