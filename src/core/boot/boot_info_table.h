#pragma once
// The boot information table that mkisofs-style tools write into a no-emulation boot image
// (-boot-info-table): at byte 8, the primary descriptor's block, the boot file's block and
// length, and a checksum of the file from byte 64 on. Loaders such as ISOLINUX find the rest
// of themselves through it, so a boot image that moves must have it rewritten.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace voluminar {

constexpr std::size_t kBootInfoTableOffset = 8;
constexpr uint32_t kBootInfoChecksumStart = 64;

struct BootInfoTable {
  uint32_t pvdLba = 0;
  uint32_t fileLba = 0;
  uint32_t length = 0;
  uint32_t checksum = 0;
};

// The table as the first block of a boot image would hold it, when its fields can be one:
// the primary descriptor at block 16 and a length beyond the table that fits in imageBytes.
// The checksum still has to be checked by the caller.
std::optional<BootInfoTable> BootInfoTableCandidate(const uint8_t* firstBlock, uint64_t imageBytes);

// Adds to sum the checksum words of the boot file bytes [first, first + size), held in data;
// first is a multiple of 4. Bytes before 64 and from table.length on are not counted.
uint32_t AddBootInfoChecksum(uint32_t sum, const uint8_t* data, uint64_t first, std::size_t size,
                             uint32_t length);

// Points the table in firstBlock at the boot file's new block, its 40 reserved bytes zero as
// mkisofs leaves them (a loader's own file may hold markers there).
void MoveBootInfoTable(uint8_t* firstBlock, uint32_t fileLba);

}  // namespace voluminar
