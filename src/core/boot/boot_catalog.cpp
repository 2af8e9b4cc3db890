#include "core/boot/boot_catalog.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/model/both_endian.h"

namespace voluminar {
namespace {

constexpr char kBootSystemId[] = "EL TORITO SPECIFICATION";
constexpr char kCatalogId[] = "Voluminar Boot Record";
constexpr uint8_t kBootable = 0x88;
constexpr uint8_t kMoreSections = 0x90;
constexpr uint8_t kLastSection = 0x91;
constexpr uint8_t kExtension = 0x44;
constexpr uint8_t kEmulationBits = 0x0F;
constexpr std::size_t kSectionIdBytes = 28;
// The BIOS loads at most this many sectors: the count field is 16 bits.
constexpr uint64_t kMaxSectorCount = 0xFFFF;

bool Emulated(uint8_t mediaType) { return mediaType >= 1 && mediaType <= 4; }

void PutEntry(uint8_t* entry, const CatalogImage& image) {
  entry[0] = kBootable;
  entry[1] = image.mediaType;
  // The partition type an emulated hard disk's first partition has; what loaders of other
  // platforms are said to be, 0.
  entry[4] = image.keptSystemType.value_or(image.platform == kPlatformX86 ? 6 : 0);
  // An image too large for the field still gets the largest count it can hold: that is as
  // much as a BIOS can be asked to load, and a loader of that size reads the rest itself.
  // Wrapping round would ask for a few sectors, or none.
  const uint64_t count = Emulated(image.mediaType) ? 1 : std::min(image.sectorCount, kMaxSectorCount);
  PutLe16(entry + 6, image.keptLoadSectors.value_or(static_cast<uint16_t>(count)));
  PutLe32(entry + 8, image.imageLba);
}

using SectionKey = std::pair<uint8_t, std::string>;

std::vector<SectionKey> SectionKeys(const std::vector<CatalogImage>& images) {
  std::vector<SectionKey> keys;
  for (std::size_t i = 1; i < images.size(); ++i) {
    SectionKey key{images[i].platform, images[i].sectionId.substr(0, kSectionIdBytes)};
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  }
  return keys;
}

bool ValidationEntryHolds(const uint8_t* entry) {
  if (entry[0] != 1 || entry[30] != 0x55 || entry[31] != 0xAA) return false;
  uint16_t sum = 0;
  for (std::size_t i = 0; i < kValidationEntrySize; i += 2) sum = static_cast<uint16_t>(sum + GetLe16(entry + i));
  return sum == 0;
}

std::string SectionIdOf(const uint8_t* header) {
  std::string id(reinterpret_cast<const char*>(header + 4), kSectionIdBytes);
  id.resize(std::min(id.size(), id.find('\0')));
  return id;
}

}  // namespace

void CatalogChecksum(uint8_t* entry) {
  PutLe16(entry + 28, 0);
  uint16_t sum = 0;
  for (std::size_t i = 0; i < kValidationEntrySize; i += 2) sum = static_cast<uint16_t>(sum + GetLe16(entry + i));
  PutLe16(entry + 28, static_cast<uint16_t>(-sum));
}

BootBlock MakeBootRecord(uint32_t catalogLba) {
  BootBlock block{};
  std::memcpy(block.data() + 1, "CD001\x01", 6);
  std::memcpy(block.data() + 7, kBootSystemId, sizeof kBootSystemId - 1);
  PutLe32(block.data() + 71, catalogLba);
  return block;
}

uint32_t CatalogBlocks(std::size_t entries, std::size_t sections) {
  const std::size_t bytes = kValidationEntrySize + (entries + sections) * kCatalogEntrySize;
  return static_cast<uint32_t>((bytes + kBootBlockBytes - 1) / kBootBlockBytes);
}

std::size_t CatalogSections(const std::vector<CatalogImage>& images) { return SectionKeys(images).size(); }

std::vector<uint8_t> MakeBootCatalog(const std::vector<CatalogImage>& images) {
  const std::vector<SectionKey> keys = SectionKeys(images);
  std::vector<uint8_t> catalog(std::size_t{CatalogBlocks(images.size(), keys.size())} * kBootBlockBytes);
  uint8_t* validation = catalog.data();
  validation[0] = 1;  // header
  validation[1] = images.front().platform;
  std::memcpy(validation + 4, kCatalogId, sizeof kCatalogId - 1);
  validation[30] = 0x55;
  validation[31] = 0xAA;
  CatalogChecksum(validation);
  PutEntry(catalog.data() + kValidationEntrySize, images.front());

  uint8_t* at = catalog.data() + kValidationEntrySize + kCatalogEntrySize;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    uint8_t* header = at;
    at += kCatalogEntrySize;
    uint16_t count = 0;
    for (std::size_t i = 1; i < images.size(); ++i) {
      if (images[i].platform != keys[k].first || images[i].sectionId.substr(0, kSectionIdBytes) != keys[k].second)
        continue;
      PutEntry(at, images[i]);
      at += kCatalogEntrySize;
      ++count;
    }
    header[0] = k + 1 == keys.size() ? kLastSection : kMoreSections;
    header[1] = keys[k].first;
    PutLe16(header + 2, count);
    std::memcpy(header + 4, keys[k].second.data(), keys[k].second.size());
  }
  return catalog;
}

std::optional<uint32_t> BootRecordCatalogLba(const uint8_t* block) {
  if (block[0] != 0 || std::memcmp(block + 1, "CD001\x01", 6) != 0 ||
      std::memcmp(block + 7, kBootSystemId, sizeof kBootSystemId - 1) != 0)
    return std::nullopt;
  return GetLe32(block + 71);
}

CatalogEntry ReadCatalogEntry(const uint8_t* catalog) {
  const uint8_t* entry = catalog + kValidationEntrySize;
  return {catalog[1], entry[1], GetLe16(entry + 6), GetLe32(entry + 8), {}, entry[4]};
}

std::vector<CatalogEntry> ReadCatalogEntries(const uint8_t* catalog, std::size_t size) {
  std::vector<CatalogEntry> entries;
  if (size < kValidationEntrySize + kCatalogEntrySize || !ValidationEntryHolds(catalog)) return entries;
  const uint8_t* initial = catalog + kValidationEntrySize;
  entries.push_back({catalog[1], static_cast<uint8_t>(initial[1] & kEmulationBits), GetLe16(initial + 6),
                     GetLe32(initial + 8), {}, initial[4]});

  const std::size_t slots = size / kCatalogEntrySize;
  std::size_t slot = 2;
  while (slot < slots) {
    const uint8_t* header = catalog + slot * kCatalogEntrySize;
    if (header[0] != kMoreSections && header[0] != kLastSection) break;
    ++slot;
    const std::size_t promised = GetLe16(header + 2);
    if (promised > slots - slot) break;
    for (std::size_t taken = 0; taken < promised && slot < slots; ++taken) {
      const uint8_t* entry = catalog + slot++ * kCatalogEntrySize;
      // Extension entries only add selection criteria to the entry in front of them.
      while (slot < slots && catalog[slot * kCatalogEntrySize] == kExtension) ++slot;
      if (entry[0] != kBootable) continue;
      entries.push_back({header[1], static_cast<uint8_t>(entry[1] & kEmulationBits), GetLe16(entry + 6),
                         GetLe32(entry + 8), SectionIdOf(header), entry[4]});
    }
    if (header[0] == kLastSection) break;
  }
  return entries;
}

}  // namespace voluminar
