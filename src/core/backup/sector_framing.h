#pragma once
// Raw 2352-byte sectors a backup makes or repairs: empty ones for gaps and unreadable blocks,
// framed ones around user data read without READ CD, and the checks that tell a genuine raw
// sector from a damaged one and from one a drive made up.

#include <array>
#include <cstdint>

namespace voluminar {

class OutputFile;

// BCD minutes, seconds and frames of lba + 150, then the mode byte.
std::array<uint8_t, 4> MakeSectorHeader(uint32_t lba, uint8_t mode);

// count empty sectors (zero user data, sync, header, EDC, ECC) of mode 1 or 2 (Mode 2 Form 1)
// for lba onwards: written to output when there is one, otherwise into buffer (count × 2352
// bytes).
void GenerateSectors(OutputFile* output, uint8_t* buffer, uint32_t lba, uint32_t count, uint8_t mode);

// A Mode 1 or Mode 2 Form 1 sector around 2048 bytes of user data.
void FrameUserData(uint8_t* sector, uint32_t lba, uint8_t mode, const uint8_t* userData);

// True when the sector is what a disc holds at lba: its sync and header (BCD address), and
// what its mode can be checked by: the EDC of Mode 1 and of Form 1, Form 2's EDC unless it is
// zero (none recorded), the zeros of Mode 0. A Mode 2 sector whose two sub-header copies differ
// carries 2336 bytes of its own (no XA forms) and has nothing more to check.
bool RawSectorChecks(const uint8_t* sector, uint32_t lba);

// What one raw sector tells of the drive that gave it.
enum class RawSectorSign {
  Genuine,  // it checks, with an EDC recorded
  Faked,    // made up by the drive: a binary address, or no EDC and ECC where its form has them
  Unclear,  // damaged, or nothing in it to tell by
};
RawSectorSign SignOfRawSector(const uint8_t* sector, uint32_t lba);

// Makes a sector a drive made up into what the disc holds: the BCD header, and the EDC and ECC
// its own mode byte and sub-header call for; a Form 2 sector keeps its 2324 bytes, a Mode 2
// sector without forms its 2336. A mode byte that is neither 1 nor 2 is taken as fallbackMode.
void RebuildFakedSector(uint8_t* sector, uint32_t lba, uint8_t fallbackMode);

}  // namespace voluminar
