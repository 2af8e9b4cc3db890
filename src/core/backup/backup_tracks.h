#pragma once
// The tracks a backup copies, as the drive reports them: from READ TRACK INFORMATION where the
// drive has it, otherwise from the table of contents (control nibble) and READ CAPACITY.

#include <cstdint>
#include <span>
#include <vector>

#include "core/drive/disc_info.h"
#include "core/drive/mmc_commands.h"

namespace voluminar {

struct BackupTrack {
  uint8_t number = 0;
  uint32_t tocStart = 0;  // LBA of INDEX 01 as the TOC has it (the cue sheet's time)
  uint32_t pregap = 0;    // blocks of its gap (INDEX 00) right in front of tocStart
  uint32_t start = 0;     // first block to read: its pregap's first where it has one
  uint32_t size = 0;      // blocks to read, never past the disc's end
  uint32_t end = 0;       // where the next track starts (the gap up to it is filled); the last: start + size
  bool audio = false;
  uint8_t dataMode = 1;   // 1 or 2: the mode of sectors made for it
};

// A command whose reply may be used: it returned true and the drive reported no error.
bool CommandWentWell(const MmcContext& ctx, bool result);

// The tracks of the disc's TOC, each with the drive's track information where it answers
// (asked without messages: many drives refuse it), which alone tells where a pregap begins.
// lastLba: the disc's last block from READ CAPACITY; the tracks never reach beyond it. Track
// facts are taken as hostile: starts out of order, sizes past the next track or the disc's end
// are cut back.
std::vector<BackupTrack> ReadBackupTracks(MmcContext& quiet, const TDeviceEntry& entry,
                                          std::span<const TocTrack> listed, uint32_t lastLba);

// The data mode (1 or 2) a data track's first sector shows to READ CD, or 1 when it cannot be
// read raw.
uint8_t ProbeDataMode(MmcContext& quiet, const TDeviceEntry& entry, uint32_t lba);

}  // namespace voluminar
