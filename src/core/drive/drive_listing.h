#pragma once
// What both transports do for each drive they find while listing.

#include "core/drive/device_entry.h"
#include "core/drive/mmc_commands.h"

namespace voluminar {

// Reads the capabilities page into WriteCaps and MaxWriteSpeed (0 when it cannot be read) and
// the drive's names with INQUIRY. False when writersOnly and the drive writes no medium.
// Page 0x2A's write capabilities and maximum write speed into the entry; the entry is left as
// it was when the page cannot be read.
bool ReadWriteCapabilities(MmcContext& ctx, TDeviceEntry& entry);

bool ExamineDrive(MmcContext& ctx, TDeviceEntry& entry, bool writersOnly);

constexpr uint8_t kWriterCaps = 0x33;  // CD-R, CD-RW, DVD-R, DVD-RAM

}  // namespace voluminar
