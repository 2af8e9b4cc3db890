#pragma once
// Disc-At-Once as the emulated recorder takes it: the cue sheet SEND CUE SHEET gives (the
// session's areas, each from its start to the next one's) and the block each area's data
// form asks WRITE for.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace voluminar {

// One 8-byte entry: where an index of a track starts, and how its blocks come.
struct SaoArea {
  uint8_t control = 0;  // the Q sub-channel's CTL nibble
  uint8_t track = 0;    // 0 the lead-in, 0xAA the lead-out
  uint8_t index = 0;
  uint8_t dataForm = 0;
  int32_t lba = 0;
};

// Data forms the recorder takes.
constexpr uint8_t kSaoAudio = 0x00;         // 2352 bytes of sound
constexpr uint8_t kSaoMode1 = 0x10;         // 2048 bytes of user data
constexpr uint8_t kSaoMode2 = 0x30;         // 2336 bytes behind the header
constexpr uint8_t kSaoLeadIn = 0x01;        // the drive makes it alone
constexpr uint8_t kSaoLeadInText = 0x41;    // the host sends the R-W sub-channel: CD-TEXT
constexpr std::size_t kSaoLeadInTextBytes = 96;

struct SaoLayout {
  std::vector<SaoArea> areas;  // lead-in first, lead-out last

  bool LeadInHasText() const { return areas.front().dataForm == kSaoLeadInText; }
  int32_t FirstTrackLba() const { return areas[1].lba; }
  int32_t LeadOutLba() const { return areas.back().lba; }
  // The area lba lies in (lba from FirstTrackLba() to before the lead-out).
  const SaoArea& AreaOf(int32_t lba) const;
  // Where the track's INDEX 01 and its first area start.
  int32_t TrackStart(uint8_t track) const;
  int32_t TrackFirstBlock(uint8_t track) const;
};

// Checks and reads a cue sheet: the lead-in, then the tracks from 1 on (indexes from 00 or 01
// on, in order, first at 00:00:00), then the lead-out; track and index numbers in BCD, times
// absolute MSF. Throws CheckCondition (invalid parameter list) for anything else.
SaoLayout ParseSaoCueSheet(const uint8_t* list, std::size_t length);

// Bytes a WRITE sends per block of an area of this data form; 0 for none the recorder takes.
std::size_t SaoBlockLength(uint8_t dataForm);
// The mode page 5 data block type that lays the same sectors down.
uint8_t SaoBlockType(uint8_t dataForm);

}  // namespace voluminar
