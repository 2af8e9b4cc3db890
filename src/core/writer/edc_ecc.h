#pragma once
// Raw 2352-byte CD-ROM sectors (ECMA-130): sync, address header, EDC and the P/Q Reed-Solomon
// parity, for the sectors the program has to make itself.

#include <cstddef>
#include <cstdint>

namespace voluminar {

constexpr size_t kRawSectorSize = 2352;
constexpr size_t kUserDataSize = 2048;
constexpr uint32_t kMsfOffset = 150;  // block 0 sits at 00:02:00

// Two BCD digits. Values of 100 and more keep counting in the tens digit (A0 is 100, F9 is 159)
// and wrap at 160: that is how overlong discs are addressed and how readers that decode
// tens * 10 + units read them back. `value` must not be negative.
uint8_t ToBcd(int value);

// The ECMA-130 EDC (reflected CRC-32, polynomial (x^16+x^15+x^2+1)(x^16+x^2+x+1), no
// inversion) of count more bytes, continuing from value.
uint32_t EdcUpdate(const uint8_t* data, size_t count, uint32_t value = 0);

// Mode 1: EDC of bytes 0..2063 at 2064. Mode 2 (Form 1): EDC of bytes 16..2071 at 2072.
// Stored least significant byte first. Other modes have no EDC and are left alone.
void ComputeEdc(uint8_t* sector, int mode);

// P parity of bytes 12..2075 at 2076, then Q parity of bytes 12..2247 at 2248, over the
// header as it stands (Mode 2 Form 1 wants it zero; MakeMode2Form1Sector does that).
void ComputeEcc(uint8_t* sector);

// Sync pattern and the header: BCD minute, second, frame of block + 150, then the mode byte.
void WriteSyncAndHeader(uint8_t* sector, uint32_t block, uint8_t mode);

// Complete sectors; userData is 2048 bytes, or nullptr for zeros.
void MakeMode1Sector(uint8_t* sector, uint32_t block, const uint8_t* userData);
// CD-ROM XA Mode 2 Form 1 with the sub-header of a plain data sector (file 0, channel 0,
// submode data, coding 0), the form a Mode 2 track's filler sectors take.
void MakeMode2Form1Sector(uint8_t* sector, uint32_t block, const uint8_t* userData);
// EDC and ECC of a Mode 2 Form 1 sector whose sync, header, sub-header and user data are in place.
void FinishMode2Form1Sector(uint8_t* sector);

}  // namespace voluminar
