#pragma once
// The master boot record of a hybrid image: its four partition entries and the boot code's
// pointer to the BIOS boot image, which isohybrid-style and GRUB MBRs keep at byte 432.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/boot/partition_extent.h"

namespace voluminar {

// True when sector 0 of area ends with the boot signature 0x55 0xAA.
bool HasMbrSignature(std::span<const uint8_t> area);

// Brings the MBR of area up to date for the moved image: every partition in use moved or,
// when the save does not keep its data in place, cleared; the boot code's pointer moved with
// the BIOS boot image it points into. Returns what was left out, one text each.
std::vector<std::string> UpdateMbr(std::span<uint8_t> area, const ImageMove& move);

}  // namespace voluminar
