// Rock Ridge entries read through the opened image's blocks.

#include "core/reader/rock_ridge_image.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/model/dir_rec.h"
#include "core/reader/image_sectors.h"

namespace voluminar {

// The returned reader keeps a reference to image, so image must outlive it.
ContinuationReader ContinuationsOf(ImageSectors& image) {
  return [&image](uint64_t block, uint32_t offset, uint32_t length) -> std::vector<uint8_t> {
    // The walk bounds length; a block of the area's run past the file reads as missing.
    const uint64_t end = uint64_t{offset} + length;
    // An area may start inside a block: offset 2000 with length 100 ends at 2100 and needs 2
    // blocks.
    const uint64_t blocks = (end + kLogicalBlock - 1) / kLogicalBlock;
    if (length == 0 || blocks > (kMaxSystemUseBytes / kLogicalBlock) + 2) return {};
    std::vector<uint8_t> bytes(static_cast<std::size_t>(blocks * kLogicalBlock));
    uint64_t got = 0;
    try {
      got = image.ReadBlocks(block, blocks, bytes.data());
    } catch (const std::exception&) {
      return {};
    }
    // Counts only bytes really read: if just 1 of those 2 blocks came, 48 bytes are returned, and
    // ReadSystemUse marks the entries damaged.
    const uint64_t held = std::min<uint64_t>(got * kLogicalBlock, end);
    if (held <= offset) return {};
    return std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + static_cast<std::ptrdiff_t>(held));
  };
}

std::span<const uint8_t> SystemUseOf(const uint8_t* body, std::size_t bodyLength) {
  if (bodyLength < sizeof(TDirEntry)) return {};
  // body[31] is the identifier's length; the 1 taken off is the length byte that body lacks.
  const std::size_t start = SystemUseStart(body[31]) - 1;
  if (start >= bodyLength) return {};
  return {body + start, bodyLength - start};
}

std::optional<uint8_t> RockRidgeSkip(ImageSectors& image, const TDirEntry& root) {
  std::vector<uint8_t> block(kLogicalBlock);
  try {
    if (image.ReadBlocks(root.Extent(), 1, block.data()) == 0) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const ContinuationReader more = ContinuationsOf(image);
  // "." and "..", then the first entries: an older image without SP shows its POSIX entries there.
  std::size_t p = 0;
  // Up to four records of the root's first block are tried, all with skip 0, since the real skip
  // is only learnt from the first record's SP.
  for (int record = 0; record < 4 && p < block.size(); ++record) {
    const std::size_t length = block[p];
    // A shorter length, 0 included, cannot be a record: that takes 33 fixed bytes and an
    // identifier of at least one.
    if (length < 34 || p + length > block.size()) break;
    const RockRidgeEntries entries = ReadSystemUse(SystemUseOf(block.data() + p + 1, length - 1), 0, more);
    if (record == 0 && entries.hasSuspIndicator) {
      if (entries.rripExtension || entries.hasPosixEntry) return entries.skipBytes;
    }
    if (entries.hasPosixEntry) return uint8_t{0};
    p += length;
  }
  return std::nullopt;
}

}  // namespace voluminar
