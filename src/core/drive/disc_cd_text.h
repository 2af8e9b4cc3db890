#pragma once
// The CD-TEXT of the disc in a drive, where the drive offers it (READ TOC format 5).

#include "core/drive/cd_text.h"
#include "core/drive/mmc_commands.h"

namespace voluminar {

// The texts; empty ones when the drive refuses the format or the disc has none. Asked through
// ctx as it is: give a quiet one when a refusal should show nothing.
CdTextContent ReadDiscCdText(MmcContext& ctx, const TDeviceEntry& entry);

}  // namespace voluminar
