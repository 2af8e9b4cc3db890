#pragma once
// What is in the drive: the disc's type, whether it is blank, its free room, and its tracks.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/drive/mmc_commands.h"

namespace voluminar {

constexpr std::size_t kDiscTypeCount = 20;
// Indexed by TDiscInfo::DiscType; 9-15 are the DVD types.
extern const std::array<const char*, kDiscTypeCount> DiscTypeNames;

struct TDiscInfo {
  int32_t DiscType = -1;  // index into DiscTypeNames; -1: no disc, or a profile not known
  bool Blank = false;     // the drive reports the disc empty
  uint32_t FreeBlocks = 0;  // free blocks of track 1: the writable room of a blank disc
};

// The disc in the drive, its type taken from the disc itself (book type, erasable bit, status)
// rather than from the drive's profile alone. False without a message of its own when there is
// no disc or the drive will not say; DiscType is -1 only when there is no disc (or an unknown
// profile). Drives that have no READ TRACK INFORMATION (common on virtual and older drives)
// still get an answer: a blank disc's free room is its capacity, a written one has none.
bool GetDiscInfo(MmcContext& ctx, const TDeviceEntry& entry, TDiscInfo& info);

// A DiscType of a DVD: 9-15, and 19 (UNKNOWN), which only a DVD's book type gives.
bool IsDvdDiscType(int32_t discType);

// The DiscType a disc with this book type (upper four bits of the physical format's byte 4)
// and erasable bit shows as.
int32_t DvdDiscType(uint8_t bookType, bool erasable);

struct TocTrack {
  uint8_t number = 0;
  uint8_t control = 0;  // the Q sub-channel control nibble: 4 = data, 0 = audio ...
  uint32_t start = 0;   // LBA
  uint32_t length = 0;  // blocks up to the next track or the lead-out
};

// The tracks of a format-0 TOC read with the given addressing, in the order the drive lists
// them, within the length the reply states and up to the lead-out, which ends the last one. A
// track whose start lies behind the next one's gets length 0.
std::vector<TocTrack> TocTracks(std::span<const uint8_t> toc, TocAddressing addressing = TocAddressing::Msf);

// The tracks of the disc's TOC; a DVD's is asked for with LBA addresses, as its sizes do not fit
// in MSF. Empty when the drive does not give the TOC.
std::vector<TocTrack> ReadTocTracks(MmcContext& ctx, const TDeviceEntry& entry, bool dvd);

}  // namespace voluminar
