#pragma once
// What both transports do for each drive they find while listing.

#include "core/drive/device_entry.h"
#include "core/drive/mmc_commands.h"

namespace voluminar {

// Reads the capabilities page into WriteCaps and MaxWriteSpeed (0 when it cannot be read) and
// the drive's names with INQUIRY. False when writersOnly and the drive writes no medium.
bool ExamineDrive(MmcContext& ctx, TDeviceEntry& entry, bool writersOnly);

constexpr uint8_t kWriterCaps = 0x33;  // CD-R, CD-RW, DVD-R, DVD-RAM

}  // namespace voluminar
