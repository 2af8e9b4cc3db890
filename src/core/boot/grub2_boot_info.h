#pragma once
// GRUB's El Torito image (cdboot.img and core.img behind it) booted from a disk: its MBR
// loads the image's second sector, whose blocklist names the sector behind it as a 64-bit
// number at byte 2548 (the image's block * 4 + 5). Hybrid tools patch it in; it follows the
// image when a save moves it.

#include <cstddef>
#include <cstdint>

namespace voluminar {

// Moves the blocklist field when bytes (size of them, from byte offset of the image) hold it
// and it names the sector behind the image's second sector at oldLba.
void MoveGrub2BootInfo(uint8_t* bytes, uint64_t offset, std::size_t size, uint32_t oldLba, uint32_t newLba);

}  // namespace voluminar
