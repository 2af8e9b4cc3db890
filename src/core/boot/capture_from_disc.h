#pragma once
// Boot images copied from a bootable CD: the floppy image its El Torito catalog's default
// entry names, read from the drive in blocks of user data.

#include <cstdint>
#include <string>

#include "core/drive/mmc_commands.h"

namespace voluminar {

class Gauge;

// Blocks asked of the drive at once.
constexpr uint32_t kDiscBlocksPerRead = 20;

// Bytes of the floppy image a catalog media type emulates (1: 1.2 MB, 2: 1.44 MB, 3: 2.88 MB);
// 0 for no emulation, hard-disk emulation and anything else.
uint64_t EmulatedFloppyBytes(uint8_t mediaType);

// Copies the default entry's floppy image of the disc in `entry`'s drive into fileName. False
// after the message saying why: the drive cannot be opened, a read fails (nothing is saved
// then), the disc is not bootable, its default entry emulates no floppy, the file cannot be
// written. The file is replaced only by a whole image.
bool ExtractBootImageFromDisc(MmcContext& ctx, const TDeviceEntry& entry, const std::string& fileName, Gauge& bar);

}  // namespace voluminar
