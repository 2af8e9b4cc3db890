/*
 * Rewrites one stored sector number in a caller's slice of a boot image, and only when its present
 * value matches the old place.
 */
#include "core/boot/grub2_boot_info.h"

#include "core/model/both_endian.h"

namespace voluminar {
namespace {

constexpr uint64_t kFieldAt = 2548;
constexpr uint64_t kFieldBytes = 8;
constexpr uint64_t kSectorBehindSecond = 5;

uint64_t SectorOf(uint32_t lba) { return uint64_t{lba} * 4 + kSectorBehindSecond; }

}  // namespace

void MoveGrub2BootInfo(uint8_t* bytes, uint64_t offset, std::size_t size, uint32_t oldLba, uint32_t newLba) {
  // The slice must hold all of bytes 2548 to 2555; a field cut by its edge is left alone.
  if (offset > kFieldAt || kFieldAt + kFieldBytes > offset + size) return;
  uint8_t* field = bytes + (kFieldAt - offset);
  const uint64_t value = uint64_t{GetLe32(field)} | uint64_t{GetLe32(field + 4)} << 32;
  if (value != SectorOf(oldLba)) return;
  const uint64_t moved = SectorOf(newLba);
  PutLe32(field, static_cast<uint32_t>(moved));
  PutLe32(field + 4, static_cast<uint32_t>(moved >> 32));
}

}  // namespace voluminar
