#pragma once
// What other people's tools say about a hybrid image's partition tables and boot entries.

#include <cstdint>
#include <filesystem>
#include <string>

namespace voluminar::test {

// fdisk finds no fault in saved's table, and sgdisk none that original does not have too.
void ExpectSoundPartitionTables(const std::filesystem::path& original, const std::filesystem::path& saved);

// The block of the boot image of the catalog's entry for platform ("BIOS", "UEFI"), as
// xorriso reads it; 0 when there is none.
uint64_t ElToritoLba(const std::filesystem::path& image, const std::string& platform);

// The image's size in 512-byte sectors.
uint64_t ImageSectors(const std::filesystem::path& image);

}  // namespace voluminar::test
