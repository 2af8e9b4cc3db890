#pragma once
// What a drive reports about the medium it holds, worked out from the medium file: profile,
// sessions, the track being or to be written, where the next one may start.

#include <cstdint>

#include "core/drive/medium_file.h"

namespace voluminar {

// The MMC profile the drive reports as current; 0 with no disc (or the tray open).
uint16_t CurrentProfile(const Medium& medium);
bool HasDisc(const Medium& medium);

// Recordable media in a recorder, not closed for good.
bool CanRecord(const Medium& medium);

// The track a WRITE goes to when it is not the open one: its number, session and first block.
struct InvisibleTrack {
  uint32_t number = 1;
  uint32_t session = 1;
  uint32_t start = 0;
};
InvisibleTrack NextTrack(const Medium& medium);

// Block after the last one written; 0 on an empty disc.
uint32_t RecordedEnd(const Medium& medium);

// The track whose data hold block lba (its pregap included), or nullptr.
const MediumTrack* TrackHolding(const Medium& medium, uint32_t lba);

// The sessions READ DISC INFORMATION counts: those with tracks, plus the empty one a blank or
// appendable disc offers.
uint32_t SessionCount(const Medium& medium);

// The MMC disc status (0 empty, 1 incomplete, 2 complete) and the state of the last session
// (0 empty, 1 incomplete, 3 complete).
uint8_t DiscStatusCode(const Medium& medium);
uint8_t LastSessionState(const Medium& medium);

// Blocks a CD of this many minutes holds: the last possible lead-out start less 150.
constexpr uint32_t CdCapacityForMinutes(uint32_t minutes) { return minutes * 4500 - 151; }

// Write speeds the drive offers for the medium in kB/s, fastest first (empty: none).
struct SpeedList {
  const uint16_t* speeds = nullptr;
  std::size_t count = 0;
};
SpeedList WriteSpeeds(const Medium& medium);
uint16_t MaxReadSpeed(const Medium& medium);
// The write speed page 2A reports as current once SET CD SPEED asked for `wanted`.
uint16_t SnapWriteSpeed(const Medium& medium, uint16_t wanted);

}  // namespace voluminar
