// The boot catalog of an opened image, how much of the image each boot image is, and what
// the image's system area holds.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/boot/boot_catalog.h"
#include "core/boot/boot_file_system.h"
#include "core/boot/boot_info_table.h"
#include "core/boot/partition_extent.h"
#include "core/model/both_endian.h"
#include "core/model/cindervale.h"
#include "core/reader/image_sectors.h"

namespace voluminar {
namespace {

// The largest size TBootSetting can hold, in whole blocks.
constexpr uint64_t kMaxBootImageBytes = 0x7FFFF800;
constexpr uint32_t kSystemAreaBlocks = 16;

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
// image (isolinux.bin, efi.img and the like).
std::optional<uint64_t> TreeFileBytesAt(const TCindervale& project, uint32_t block) {
  for (const auto& node : project.Nodes()) {
    if (IsDirectory(*node) || !node->SourcePath.empty()) continue;
    if (node->IsoEntry.Extent() == block && node->IsoEntry.DataLength() > 0) return node->IsoEntry.DataLength();
  }
  return std::nullopt;
}

// A boot information table longer than this is not checked, so that opening an image never
// reads much of it for a table's sake; loaders that carry one are some kilobytes.
constexpr uint64_t kMaxTableCheckedBytes = 32u << 20;

// The boot file a boot information table at block describes, when its checksum holds. A save
// keeps the catalog's load size, often 4 sectors of a larger loader such as ISOLINUX, and the
// saved tree does not share the loader's blocks: the table is what still tells its size.
std::optional<uint64_t> BootInfoTableBytes(ImageSectors& image, uint32_t block, const uint8_t* first,
                                           uint64_t available) {
  const std::optional<BootInfoTable> table =
      BootInfoTableCandidate(first, std::min(available, kMaxTableCheckedBytes));
  if (!table || table->fileLba != block) return std::nullopt;
  const uint64_t blocks = (uint64_t{table->length} + kLogicalBlock - 1) / kLogicalBlock;
  constexpr uint64_t kChunkBlocks = 16;
  std::vector<uint8_t> chunk(kChunkBlocks * kLogicalBlock);
  uint32_t sum = 0;
  for (uint64_t done = 0; done < blocks; done += kChunkBlocks) {
    const uint64_t count = std::min(blocks - done, kChunkBlocks);
    if (image.ReadBlocks(block + done, count, chunk.data()) < count) return std::nullopt;
    sum = AddBootInfoChecksum(sum, chunk.data(), done * kLogicalBlock, static_cast<std::size_t>(count * kLogicalBlock),
                              table->length);
  }
  if (sum != table->checksum) return std::nullopt;
  return table->length;
}

// The whole boot image, not only the sectors the firmware is told to load, so that a save
// carries all of it: an emulated floppy is the whole floppy, an emulated hard disk the disk
// its partition table describes, and a no-emulation image the file of the tree that holds
// it, the file its boot information table describes, or the FAT volume it is. Failing those,
// the catalog's count. Never more than the opened
// file still holds.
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
  } else {
    BootBlock first{};
    image.ReadBlocks(entry.loadRba, 1, first.data());
    if (entry.mediaType == kHardDisk) whole = PartitionedDiskBytes(first.data());
    if (!whole) whole = TreeFileBytesAt(project, entry.loadRba);
    if (!whole && entry.mediaType == kNoEmulation)
      whole = BootInfoTableBytes(image, entry.loadRba, first.data(), available);
    if (!whole && entry.mediaType == kNoEmulation) whole = FatVolumeBytes(first.data());
  }
  return std::min(whole.value_or(counted), available);
}

// The catalog's blocks, as many as the image holds up to the cap.
std::vector<uint8_t> ReadCatalogBlocks(ImageSectors& image, uint32_t catalogLba) {
  std::vector<uint8_t> blocks(std::size_t{kMaxCatalogBlocks} * kBootBlockBytes);
  const uint64_t got = image.ReadBlocks(catalogLba, kMaxCatalogBlocks, blocks.data());
  blocks.resize(static_cast<std::size_t>(got) * kBootBlockBytes);
  return blocks;
}

// Every entry whose boot image the opened image holds, the default entry first; none when
// the default entry's image is not there.
std::vector<TBootSetting> ReadBootSettings(const TCindervale& project, ImageSectors& image) {
  BootBlock record{};
  // The boot record stands right after the primary descriptor, where the descriptors are read.
  if (image.ReadBlocks(uint64_t(std::max(project.FSessionStart, 0)) + kBootRecordLba, 1, record.data()) == 0)
    return {};
  const std::optional<uint32_t> catalogLba = BootRecordCatalogLba(record.data());
  if (!catalogLba) return {};
  const std::vector<uint8_t> catalog = ReadCatalogBlocks(image, *catalogLba);
  std::vector<TBootSetting> settings;
  for (const CatalogEntry& entry : ReadCatalogEntries(catalog.data(), catalog.size())) {
    const uint64_t size = WholeBootImageBytes(project, image, entry);
    if (size == 0) {
      if (settings.empty()) return {};
      continue;
    }
    TBootSetting boot;
    boot.Platform = entry.platform;
    boot.MediaType = entry.mediaType;
    boot.CatalogLba = static_cast<int32_t>(*catalogLba);
    boot.ImageLba = static_cast<int32_t>(entry.loadRba);
    boot.ImageSize = static_cast<int32_t>(size);
    boot.SectionId = entry.sectionId;
    boot.LoadSectors = entry.sectorCount;
    boot.SystemType = entry.systemType;
    settings.push_back(std::move(boot));
  }
  return settings;
}

// A Mac hybrid: an Apple partition map in the first blocks, or an HFS or HFS+ volume header
// at byte 1024 of the image.
bool HoldsAppleHybrid(const std::vector<uint8_t>& area) {
  const auto at = [&area](std::size_t offset, const char* text) {
    return area.size() >= offset + 2 && area[offset] == text[0] && area[offset + 1] == text[1];
  };
  if (at(0, "ER") && (at(512, "PM") || at(2048, "PM"))) return true;
  return at(1024, "H+") || at(1024, "HX") || at(1024, "BD");
}

// Hybrid images keep a master boot record, often with a GPT behind it, for booting from a
// USB stick.
std::string SystemAreaKind(TCindervale& project, ImageSectors& image) {
  std::vector<uint8_t> area(std::size_t{kSystemAreaBlocks} * kBootBlockBytes);
  const uint64_t got = image.ReadBlocks(uint64_t(std::max(project.FSessionStart, 0)), kSystemAreaBlocks, area.data());
  area.resize(static_cast<std::size_t>(got) * kBootBlockBytes);
  project.FOpenedExtras.appleHybrid = HoldsAppleHybrid(area);
  if (std::all_of(area.begin(), area.end(), [](uint8_t byte) { return byte == 0; })) return {};
  project.FSystemAreaBytes = area;
  if (area.size() >= 520 && std::equal(area.begin() + 512, area.begin() + 520, "EFI PART")) return "GPT";
  if (area.size() >= 512 && area[510] == 0x55 && area[511] == 0xAA) return "MBR (hybrid image)";
  return "data";
}

}  // namespace

void TCindervale::ReadBootInfo(ImageSectors& image) {
  FKind = kKindData;
  FMoreBoot.clear();
  FSourceMoreBoot.clear();
  FSystemArea.clear();
  FSystemAreaBytes.clear();
  FSourceEndSectors = image.SectorCount() * kSectorsPerBlock;
  try {
    FSystemArea = SystemAreaKind(*this, image);
  } catch (const std::exception&) {
    // Unreadable blocks there hold nothing a save could lose.
  }
  try {
    std::vector<TBootSetting> settings = ReadBootSettings(*this, image);
    if (settings.empty()) return;
    FSourceBoot = settings.front();
    FSourceMoreBoot.assign(settings.begin() + 1, settings.end());
    FBoot = FSourceBoot;
    FMoreBoot = FSourceMoreBoot;
    FKind = kKindBootableData;
  } catch (const std::exception&) {
    // An unreadable catalog: the image opens as a plain data image.
    FKind = kKindData;
  }
}

}  // namespace voluminar
