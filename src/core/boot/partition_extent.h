#pragma once
// Where a partition of a hybrid image's system area lies in the saved image. A save moves
// every structure, so a partition stays right only when it is one the layout can follow: the
// whole image, or a boot image carried into the saved image.

#include <cstdint>
#include <optional>
#include <vector>

namespace voluminar {

// In 512-byte sectors, as partition tables count.
constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kSectorsPerBlock = 4;
// The system area a save keeps: the first 16 blocks.
constexpr uint64_t kSystemAreaSectors = 64;

struct SectorExtent {
  uint64_t start = 0;
  uint64_t count = 0;
  uint64_t End() const { return start + count; }
};

// A boot image of the opened image: where it lay there and where the save puts it.
struct BootImageMove {
  uint64_t oldSector = 0;
  uint64_t sectors = 0;  // all of it, in whole blocks
  uint64_t newSector = 0;
  bool bios = false;     // the x86 BIOS entry's, which the MBR boot code loads
  bool carried = false;  // false: the save leaves it out (replaced or removed)
};

// How the save moves the opened image: its boot images, and its end (in sectors, past its
// last one) before and after.
struct ImageMove {
  std::vector<BootImageMove> bootImages;
  uint64_t oldEnd = 0;
  uint64_t newEnd = 0;
};

// The partition's place in the saved image, or nullopt when it holds something the save does
// not keep in place. A partition of the whole image starts in the system area and ends in the
// last MiB of the opened image (hybrid tools leave the backup GPT or padding behind it); it
// keeps its distance from the end.
std::optional<SectorExtent> MovedExtent(const SectorExtent& old, const ImageMove& move);

// The boot image whose sectors hold sector, if any.
const BootImageMove* BootImageHolding(uint64_t sector, const ImageMove& move);

}  // namespace voluminar
