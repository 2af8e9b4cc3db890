#pragma once
// CD sectors as the emulated drive keeps, reads and writes them: whole 2352-byte sectors made
// from what a track stores, the fields READ CD picks out of them, and the sectors a write of
// user data in a given data block type lays down.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/drive/medium_file.h"

namespace voluminar {

// The whole sector of block lba of a track, from its stored form (2048: Mode 1 user data;
// 2336: Mode 2 without sync and header; 2352: as it stands).
void MakeRawFromStored(const MediumTrack& track, const uint8_t* stored, uint32_t lba, uint8_t* raw);

// The kind of a sector as READ CD tells them apart.
enum class CdSectorKind : uint8_t { Audio, Mode1, Mode2Form1, Mode2Form2 };
CdSectorKind KindOfSector(SectorMode mode, const uint8_t* raw);

// READ CD byte 1 bits 2-4: whether a sector of this kind may be returned.
bool MatchesExpectedType(uint8_t expectedType, CdSectorKind kind);

// The bytes READ CD returns for one sector with flags byte 9; nullopt for a combination no
// drive accepts (sync without header, EDC/ECC without user data, C2 code 3).
std::optional<std::size_t> ReadCdBlockSize(uint8_t flags, CdSectorKind kind);
// Copies those bytes of raw to out (ReadCdBlockSize bytes; C2 error bits are zero).
void CopyReadCdFields(uint8_t flags, CdSectorKind kind, const uint8_t* raw, uint8_t* out);

// Bytes a WRITE sends per block for a mode page 5 data block type on CD; 0 when not supported.
std::size_t CdWriteBlockLength(uint8_t dataBlockType);

// The sector mode of a track written with this block type (raw blocks of a data track take
// their mode from the header of the first one).
SectorMode ModeOfWrittenTrack(uint8_t dataBlockType, uint8_t trackMode, const uint8_t* firstBlock);

// The whole sector a drive lays down for one block of written data.
void MakeWrittenSector(uint8_t dataBlockType, const uint8_t subHeader[4], const uint8_t* data, uint32_t lba,
                       uint8_t* raw);

}  // namespace voluminar
