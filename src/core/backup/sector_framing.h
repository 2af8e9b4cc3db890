#pragma once
// Raw 2352-byte sectors a backup makes itself: empty ones for gaps and unreadable blocks, and
// framed ones around user data that a drive gave without (or with a broken) sync, header, EDC
// and ECC.

#include <cstdint>
#include <array>

namespace voluminar {

class OutputFile;

// BCD minutes, seconds and frames of lba + 150, then the mode byte.
std::array<uint8_t, 4> MakeSectorHeader(uint32_t lba, uint8_t mode);

// count empty sectors (zero user data, sync, header, EDC, ECC) of mode 1 or 2 (Mode 2 Form 1)
// for lba onwards: written to output when there is one, otherwise into buffer (count × 2352
// bytes).
void GenerateSectors(OutputFile* output, uint8_t* buffer, uint32_t lba, uint32_t count, uint8_t mode);

// True when the sector's sync, its header (lba, mode 1 or 2) and its EDC check.
bool RawSectorChecks(const uint8_t* sector, uint32_t lba);

// Rebuilds sync, header, EDC and ECC around the user data already in place: Mode 1 when the
// sector's mode byte is not 2 and fallbackMode is 1, Mode 2 Form 1 otherwise.
void ReframeSector(uint8_t* sector, uint32_t lba, uint8_t fallbackMode);

// A Mode 1 or Mode 2 Form 1 sector around 2048 bytes of user data.
void FrameUserData(uint8_t* sector, uint32_t lba, uint8_t mode, const uint8_t* userData);

}  // namespace voluminar
