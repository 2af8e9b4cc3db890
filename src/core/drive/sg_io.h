#pragma once
// One command through Linux's SCSI pass-through (the SG_IO ioctl) on an open optical device.

#include <cstdint>

#include "core/drive/scsi_command.h"

namespace voluminar {

// What the kernel hands back for one SG_IO request.
struct SgReply {
  uint8_t status = 0;         // SCSI status byte
  uint16_t hostStatus = 0;    // the adapter's view (0 = fine)
  uint16_t driverStatus = 0;  // the driver's view (0 = fine, 0x08 = sense follows)
  uint8_t senseWritten = 0;   // sense bytes the drive gave
  int32_t resid = 0;          // bytes asked but not moved
  uint32_t length = 0;        // bytes asked
  const uint8_t* sense = nullptr;  // kSenseBytes bytes
};

// The outcome of a request the kernel carried. A refusal by the drive always comes back with
// sense bytes (a response code 0x70 and the key ABORTED COMMAND when the drive gave none), so
// sense byte 0 tells success from failure; a request the adapter or driver failed without any
// sense is not delivered (EIO, or ETIMEDOUT when it timed out).
ScsiOutcome InterpretSgReply(const SgReply& reply);

// Sends the command on fd. An ioctl the system refuses is not delivered, with its errno.
ScsiOutcome SendSgIo(int fd, const ScsiCommand& command);

}  // namespace voluminar
