#include "core/boot/boot_catalog.h"

#include <algorithm>
#include <cstring>

#include "core/model/both_endian.h"

namespace voluminar {
namespace {

constexpr char kBootSystemId[] = "EL TORITO SPECIFICATION";
constexpr char kCatalogId[] = "Voluminar Boot Record";
constexpr uint8_t kBootable = 0x88;
constexpr uint8_t kSystemType = 6;
// The BIOS loads at most this many sectors: the count field is 16 bits.
constexpr uint64_t kMaxSectorCount = 0xFFFF;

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

BootBlock MakeBootCatalog(uint32_t imageLba, uint64_t sectorCount, uint8_t mediaType) {
  BootBlock block{};
  uint8_t* validation = block.data();
  validation[0] = 1;  // header; platform 0 is 80x86
  std::memcpy(validation + 4, kCatalogId, sizeof kCatalogId - 1);
  validation[30] = 0x55;
  validation[31] = 0xAA;
  CatalogChecksum(validation);

  uint8_t* entry = block.data() + kValidationEntrySize;
  entry[0] = kBootable;
  entry[1] = mediaType;
  entry[4] = kSystemType;
  // An image too large for the field still gets the largest count it can hold: that is as
  // much as a BIOS can be asked to load, and a loader of that size reads the rest itself.
  // Wrapping round would ask for a few sectors, or none.
  const bool emulated = mediaType >= 1 && mediaType <= 4;
  const uint64_t count = emulated ? 1 : std::min(sectorCount, kMaxSectorCount);
  PutLe16(entry + 6, static_cast<uint16_t>(count));
  PutLe32(entry + 8, imageLba);
  return block;
}

std::optional<uint32_t> BootRecordCatalogLba(const uint8_t* block) {
  if (block[0] != 0 || std::memcmp(block + 1, "CD001\x01", 6) != 0 ||
      std::memcmp(block + 7, kBootSystemId, sizeof kBootSystemId - 1) != 0)
    return std::nullopt;
  return GetLe32(block + 71);
}

CatalogEntry ReadCatalogEntry(const uint8_t* catalog) {
  const uint8_t* entry = catalog + kValidationEntrySize;
  return {catalog[1], entry[1], GetLe16(entry + 6), GetLe32(entry + 8)};
}

}  // namespace voluminar
