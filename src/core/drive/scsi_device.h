#pragma once

#include "core/drive/scsi_command.h"

namespace voluminar {

// Something that answers SCSI commands in this process: the emulated drive.
class ScsiDevice {
 public:
  virtual ~ScsiDevice() = default;
  // Runs the command and fills its buffer (data from the drive) or takes it (data to the
  // drive). Never reads or writes beyond command.transferLength.
  virtual ScsiOutcome Execute(const ScsiCommand& command) = 0;
};

}  // namespace voluminar
