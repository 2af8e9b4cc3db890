#pragma once
// Copies the disc in a drive into an image: an .iso of 2048-byte blocks for a DVD or a
// single-track Mode 1 CD, a cue sheet with a .bin of raw 2352-byte sectors for every other CD.
// The outputs appear only when the whole disc was copied: a backup that fails or is cancelled
// (Interaction::Cancelled, asked between chunks) leaves no file behind.

#include <cstdint>
#include <string>
#include <vector>

#include "core/backup/backup_tracks.h"
#include "core/drive/disc_info.h"

namespace voluminar {

enum class BackupKind { Iso, Raw };

// Blocks per drive request.
constexpr uint32_t kBackupChunkBlocks = 25;

// Which image a disc gives: ISO for a DVD (discType 9-15) and for one Mode 1 data track unless
// the name ends in .bin or .cue; raw for several tracks, CD-I and CD-ROM XA discs (disc
// information byte 8: 0x10, 0x20), audio and Mode 2.
BackupKind ChooseBackupKind(int32_t discType, uint8_t discFormat, const std::vector<BackupTrack>& tracks,
                            const std::string& fileName);

// The backup of the disc (info from GetDiscInfo) in entry to fileName; the extension questions
// may change the name. Messages, questions, progress (0-100) and the error count (the progress
// text) go through ctx.interaction. True when the image was written completely.
bool BackupToFile(MmcContext& ctx, const TDeviceEntry& entry, const TDiscInfo& info, const std::string& fileName,
                  bool ignoreErrors);

}  // namespace voluminar
