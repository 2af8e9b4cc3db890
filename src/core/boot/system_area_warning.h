#pragma once
// What a save of an opened image does with the image's system area (its first 16 blocks),
// which hybrid images use for booting from a USB stick: an MBR or GPT there is kept and
// brought up to date for the new layout, as far as its kind allows; anything else becomes
// zeros, as an MBR or GPT of the old layout would point into the new one's blocks.

#include <cstdint>
#include <string>

#include "core/boot/system_area_update.h"
#include "core/model/cindervale.h"

namespace voluminar {

// Blocks the saved image's end leaves for the area's backup GPT.
uint64_t SystemAreaTailBlocks(const TCindervale& project);

// The area to write, once LayOutImage has placed the boot images, for a saved image of
// endSectors 512-byte sectors (its tail included).
SystemAreaUpdate SystemAreaForSave(const TCindervale& project, uint64_t endSectors);

// The warning for the person, saying what of the area is not kept; empty when all of it is,
// or it held nothing. Depends only on the opened image and the boot entries carried over, so
// it holds before the layout as after.
std::string SystemAreaLossWarning(const TCindervale& project);

// True when a save leaves out part of the area: what SystemAreaLossWarning names, or an
// Apple partition map (the rebuild loss warning names that).
bool SaveLosesSystemArea(const TCindervale& project);

}  // namespace voluminar
