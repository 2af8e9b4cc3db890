#pragma once
// What a drive's refusal means: in words for the person, and whether waiting can cure it. A
// drive that is becoming ready or busy with a long operation answers again after a while; a
// write-protected disc, a write error, an illegal request or a missing disc stay as they are,
// however long a loop waits on them.

#include <string>

#include "core/drive/scsi_command.h"

namespace voluminar {

// The meaning of a sense key with its additional sense code and qualifier, e.g. "write
// protected"; the sense key's name for codes not known here.
std::string SenseMeaning(uint8_t key, uint8_t asc, uint8_t ascq);

// Why a command failed, as the person reads it: "write protected (sense 7/27/00)"; for a
// request the system could not carry, the system's text; empty for a command that went well.
std::string FailureCause(const ScsiOutcome& outcome);

// True when the answer is one that time may change (not ready yet, a long operation in
// progress, a unit attention, a busy or timed-out request); false for a permanent failure.
bool WaitMayCure(const ScsiOutcome& outcome);

}  // namespace voluminar
