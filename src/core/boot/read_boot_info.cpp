// The boot catalog of an opened image, and how much of the image is its boot image.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/boot/boot_catalog.h"
#include "core/boot/boot_file_system.h"
#include "core/model/both_endian.h"
#include "core/model/cindervale.h"
#include "core/reader/image_sectors.h"

namespace voluminar {
namespace {

// The largest size TBootSetting can hold, in whole blocks.
constexpr uint64_t kMaxBootImageBytes = 0x7FFFF800;

// The disk a master boot record describes: up to the end of its last partition.
std::optional<uint64_t> PartitionedDiskBytes(const uint8_t* mbr) {
  if (mbr[510] != 0x55 || mbr[511] != 0xAA) return std::nullopt;
  uint64_t end = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* partition = mbr + 446 + 16 * i;
    const uint32_t count = GetLe32(partition + 12);
    if (partition[4] == 0 || count == 0) continue;  // type 0: an unused entry
    end = std::max(end, uint64_t{GetLe32(partition + 8)} + count);
  }
  if (end == 0) return std::nullopt;
  return end * kBootSectorSize;
}

// The file of the tree whose data starts at block, as mkisofs-style tools list the boot
// image (isolinux.bin and the like).
std::optional<uint64_t> TreeFileBytesAt(const TCindervale& project, uint32_t block) {
  for (const auto& node : project.Nodes()) {
    if (IsDirectory(*node) || !node->SourcePath.empty()) continue;
    if (node->IsoEntry.Extent() == block && node->IsoEntry.DataLength() > 0) return node->IsoEntry.DataLength();
  }
  return std::nullopt;
}

// The whole boot image, not only the sectors the BIOS is told to load, so that a save carries
// all of it: an emulated floppy is the whole floppy, an emulated hard disk the disk its
// partition table describes, and a no-emulation image the file of the tree that holds it.
// Failing those, the catalog's count. Never more than the opened file still holds.
uint64_t WholeBootImageBytes(const TCindervale& project, ImageSectors& image, const CatalogEntry& entry) {
  // A track further on the disc than in its file (an .nrg's later track) has a negative offset.
  const int64_t sector = int64_t{entry.loadRba} + image.Geometry().trackOffset;
  if (sector < 0 || static_cast<uint64_t>(sector) >= image.SectorCount()) return 0;
  const uint64_t firstSector = static_cast<uint64_t>(sector);
  const uint64_t available = std::min((image.SectorCount() - firstSector) * kLogicalBlock, kMaxBootImageBytes);

  const uint64_t counted = std::max<uint64_t>(entry.sectorCount, 1) * kBootSectorSize;
  std::optional<uint64_t> whole;
  if (entry.mediaType >= kFloppy12 && entry.mediaType <= kFloppy288) {
    whole = uint64_t{kFloppySectors[entry.mediaType]} * kBootSectorSize;
  } else if (entry.mediaType == kHardDisk) {
    BootBlock first{};
    image.ReadBlocks(entry.loadRba, 1, first.data());
    whole = PartitionedDiskBytes(first.data());
    if (!whole) whole = TreeFileBytesAt(project, entry.loadRba);
  } else {
    whole = TreeFileBytesAt(project, entry.loadRba);
  }
  return std::min(whole.value_or(counted), available);
}

std::optional<TBootSetting> ReadBootSetting(const TCindervale& project, ImageSectors& image) {
  BootBlock block{};
  // The boot record stands right after the primary descriptor, where the descriptors are read.
  if (image.ReadBlocks(uint64_t(std::max(project.FSessionStart, 0)) + kBootRecordLba, 1, block.data()) == 0)
    return std::nullopt;
  const std::optional<uint32_t> catalogLba = BootRecordCatalogLba(block.data());
  if (!catalogLba || image.ReadBlocks(*catalogLba, 1, block.data()) == 0) return std::nullopt;
  const CatalogEntry entry = ReadCatalogEntry(block.data());
  const uint64_t size = WholeBootImageBytes(project, image, entry);
  if (size == 0) return std::nullopt;

  TBootSetting boot;
  boot.Platform = entry.platform;
  boot.MediaType = entry.mediaType;
  boot.CatalogLba = static_cast<int32_t>(*catalogLba);
  boot.ImageLba = static_cast<int32_t>(entry.loadRba);
  boot.ImageSize = static_cast<int32_t>(size);
  return boot;
}

}  // namespace

void TCindervale::ReadBootInfo(ImageSectors& image) {
  FKind = kKindData;
  try {
    const std::optional<TBootSetting> boot = ReadBootSetting(*this, image);
    if (!boot) return;
    FSourceBoot = *boot;
    FBoot = *boot;
    FKind = kKindBootableData;
  } catch (const std::exception&) {
    // An unreadable catalog: the image opens as a plain data image.
    FKind = kKindData;
  }
}

}  // namespace voluminar
