/*
 * Maps old sector ranges to new ones by testing them against the whole image first and the carried
 * boot images second; a range that fits neither gives nullopt, which callers take as lost.
 */
#include "core/boot/partition_extent.h"

namespace voluminar {
namespace {

// Hybrid tools pad an image to whole cylinders of 1 MiB and put the backup GPT there.
constexpr uint64_t kEndSlackSectors = 2048;

bool CoversWholeImage(const SectorExtent& old, const ImageMove& move) {
  const uint64_t slackStart = move.oldEnd > kEndSlackSectors ? move.oldEnd - kEndSlackSectors : 0;
  return old.start < kSystemAreaSectors && old.End() <= move.oldEnd && old.End() >= slackStart &&
         old.End() > kSystemAreaSectors;
}

}  // namespace

const BootImageMove* BootImageHolding(uint64_t sector, const ImageMove& move) {
  for (const BootImageMove& image : move.bootImages)
    if (sector >= image.oldSector && sector - image.oldSector < image.sectors) return &image;
  return nullptr;
}

std::optional<SectorExtent> MovedExtent(const SectorExtent& old, const ImageMove& move) {
  if (old.count == 0 || old.start > move.oldEnd) return std::nullopt;
  if (CoversWholeImage(old, move)) {
    const uint64_t behind = move.oldEnd - old.End();
    // At least one sector must remain. For a partition 0 to 8999, an old end of 9100 leaves 100
    // behind, so a new end of 12100 gives a count of 12000.
    if (move.newEnd < behind + old.start + 1) return std::nullopt;
    return SectorExtent{old.start, move.newEnd - behind - old.start};
  }
  for (const BootImageMove& image : move.bootImages)
    if (image.carried && old.start == image.oldSector && old.count <= image.sectors)
      return SectorExtent{image.newSector, old.count};
  return std::nullopt;
}

}  // namespace voluminar
