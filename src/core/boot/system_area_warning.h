#pragma once
// What a save of an opened image says about the image's system area (its first 16 blocks),
// which hybrid images use for booting from a USB stick. A save writes zeros there: an MBR or
// GPT describing the old layout would point into the new one's blocks.

#include <string>

#include "core/model/cindervale.h"

namespace voluminar {

// The warning for the person; empty when the opened image's system area held nothing.
std::string SystemAreaLossWarning(const TCindervale& project);

}  // namespace voluminar
