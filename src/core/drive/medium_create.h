#pragma once
// New media for the emulated drive: a blank recordable disc, or a pressed disc made from an
// image file (.iso, or a cue sheet with its data files).

#include <cstdint>
#include <optional>
#include <string>

#include "core/drive/medium_file.h"

namespace voluminar {

// Blocks of a blank disc of each kind as drives report them: 80-minute CDs, single-layer DVDs.
uint32_t DefaultCapacity(MediumType type);

// A blank disc in a recorder's closed tray; capacity 0 takes DefaultCapacity.
Medium MakeBlankMedium(MediumType type, uint32_t capacity = 0);

// A pressed CD-ROM or DVD-ROM whose tracks are those of image (an .iso of 2048-byte blocks,
// or a .cue sheet). Data files in the medium file's folder are named relative to it, others
// with their full path. Without a type, an image over 360,000 blocks becomes a DVD-ROM, as
// QEMU's drives decide it. Throws std::runtime_error (a CueSheetError for a sheet) saying why.
Medium MakePressedMedium(const std::string& mediumFile, const std::string& image, std::optional<MediumType> type);

}  // namespace voluminar
