#pragma once
// Rock Ridge entries as the opened image holds them: continuation areas read from its blocks,
// and whether its ISO 9660 tree carries them at all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/reader/rock_ridge_reader.h"

namespace voluminar {

class ImageSectors;
struct TDirEntry;

// Reads continuation areas from the image's blocks (missing blocks give fewer bytes).
ContinuationReader ContinuationsOf(ImageSectors& image);

// The system use area of a directory record given without its length byte (body bytes,
// bodyLength of them); empty when the identifier fills the record.
std::span<const uint8_t> SystemUseOf(const uint8_t* body, std::size_t bodyLength);

// When the tree under root carries Rock Ridge entries (an SP with the extension's ER in the
// root's "." record, or, as older images have it, POSIX entries in its first records): the
// count of bytes each other system use area begins with. nullopt otherwise.
std::optional<uint8_t> RockRidgeSkip(ImageSectors& image, const TDirEntry& root);

}  // namespace voluminar
