#pragma once
// One SCSI command to a Linux optical device through SG_IO, for the manager's second host
// adapter.

#include <string>

#include "core/drive/scsi_command.h"

namespace voluminar::aspi {

// Opens device for this one command and closes it again. Not delivered (with errno) when it
// cannot be opened or the kernel refuses the request.
ScsiOutcome SendThroughSg(const std::string& device, const ScsiCommand& command);

}  // namespace voluminar::aspi
