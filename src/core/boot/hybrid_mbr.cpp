#include "core/boot/hybrid_mbr.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/model/both_endian.h"

namespace voluminar {
namespace {

constexpr std::size_t kBootImagePointerAt = 432;
constexpr std::size_t kPartitionsAt = 446;
constexpr std::size_t kPartitionBytes = 16;
constexpr int kPartitions = 4;
constexpr uint8_t kProtectiveType = 0xEE;
// A protective entry of a disk past 2 TiB counts this many sectors whatever the size.
constexpr uint32_t kAllSectors = 0xFFFFFFFF;

struct Geometry {
  uint32_t heads;
  uint32_t sectorsPerTrack;
};
// The geometries hybrid tools write CHS fields with.
constexpr std::array<Geometry, 2> kGeometries{{{64, 32}, {255, 63}}};

std::array<uint8_t, 3> Chs(uint64_t sector, const Geometry& geometry) {
  const uint64_t track = sector / geometry.sectorsPerTrack;
  uint64_t cylinder = track / geometry.heads;
  uint64_t head = track % geometry.heads;
  uint64_t inTrack = sector % geometry.sectorsPerTrack + 1;
  if (cylinder > 1023) {
    cylinder = 1023;
    head = geometry.heads - 1;
    inTrack = geometry.sectorsPerTrack;
  }
  return {static_cast<uint8_t>(head), static_cast<uint8_t>(inTrack | (cylinder >> 8) << 6),
          static_cast<uint8_t>(cylinder)};
}

// The CHS fields follow the sectors in the geometry they were written with; ones that
// match none (often the "beyond CHS" marker) stay as they are.
void MoveChs(uint8_t* entry, const SectorExtent& old, const SectorExtent& moved) {
  for (const Geometry& geometry : kGeometries) {
    const auto oldStart = Chs(old.start, geometry);
    const auto oldLast = Chs(old.End() - 1, geometry);
    if (!std::equal(oldStart.begin(), oldStart.end(), entry + 1) || !std::equal(oldLast.begin(), oldLast.end(), entry + 5))
      continue;
    const auto start = Chs(moved.start, geometry);
    const auto last = Chs(moved.End() - 1, geometry);
    std::copy(start.begin(), start.end(), entry + 1);
    std::copy(last.begin(), last.end(), entry + 5);
    return;
  }
}

std::string Describe(int index, const uint8_t* entry, const SectorExtent& old) {
  char type[8];
  std::snprintf(type, sizeof type, "0x%02X", entry[4]);
  return "MBR partition " + std::to_string(index + 1) + " (type " + type + ", sectors " + std::to_string(old.start) +
         "-" + std::to_string(old.End() - 1) + ")";
}

// False when the entry was cleared.
bool MoveEntry(uint8_t* entry, const ImageMove& move) {
  const SectorExtent old{GetLe32(entry + 8), GetLe32(entry + 12)};
  if (entry[4] == kProtectiveType && old.start <= 1 && old.count == kAllSectors) return true;
  const std::optional<SectorExtent> moved = MovedExtent(old, move);
  if (!moved || moved->start > kAllSectors) {
    std::fill_n(entry, kPartitionBytes, 0);
    return false;
  }
  MoveChs(entry, old, *moved);
  PutLe32(entry + 8, static_cast<uint32_t>(moved->start));
  PutLe32(entry + 12, static_cast<uint32_t>(std::min<uint64_t>(moved->count, kAllSectors)));
  return true;
}

uint64_t GetLe64(const uint8_t* p) { return uint64_t{GetLe32(p)} | uint64_t{GetLe32(p + 4)} << 32; }

// isohybrid's MBR loads the boot image's first sector, GRUB's the sector behind its first
// block; both keep it as a 64-bit sector number. A value inside no boot image is code or a
// pointer the save need not follow.
std::vector<std::string> MoveBootImagePointer(uint8_t* mbr, const ImageMove& move) {
  const uint64_t pointer = GetLe64(mbr + kBootImagePointerAt);
  const BootImageMove* image = pointer == 0 ? nullptr : BootImageHolding(pointer, move);
  if (!image || !image->bios) return {};
  if (!image->carried) return {"the MBR boot code's pointer to the BIOS boot image, which the saved image replaces"};
  const uint64_t moved = image->newSector + (pointer - image->oldSector);
  PutLe32(mbr + kBootImagePointerAt, static_cast<uint32_t>(moved));
  PutLe32(mbr + kBootImagePointerAt + 4, static_cast<uint32_t>(moved >> 32));
  return {};
}

}  // namespace

bool HasMbrSignature(std::span<const uint8_t> area) {
  return area.size() >= kSectorBytes && area[510] == 0x55 && area[511] == 0xAA;
}

std::vector<std::string> UpdateMbr(std::span<uint8_t> area, const ImageMove& move) {
  std::vector<std::string> lost = MoveBootImagePointer(area.data(), move);
  for (int i = 0; i < kPartitions; ++i) {
    uint8_t* entry = area.data() + kPartitionsAt + kPartitionBytes * static_cast<std::size_t>(i);
    const SectorExtent old{GetLe32(entry + 8), GetLe32(entry + 12)};
    if (old.count == 0) continue;  // unused
    const std::string described = Describe(i, entry, old);
    if (!MoveEntry(entry, move)) lost.push_back(described);
  }
  return lost;
}

}  // namespace voluminar
