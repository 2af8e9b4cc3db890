#pragma once
// The El Torito boot record descriptor and the boot catalog with its one default entry:
// made for writing, and taken apart when an image is opened.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace voluminar {

constexpr std::size_t kBootBlockBytes = 2048;
using BootBlock = std::array<uint8_t, kBootBlockBytes>;

constexpr std::size_t kValidationEntrySize = 32;
constexpr std::size_t kDefaultEntrySize = 16;
constexpr uint32_t kBootRecordLba = 17;

// Stores the word at bytes 28-29 of a validation entry so that its sixteen words add up to 0.
void CatalogChecksum(uint8_t* validationEntry);

BootBlock MakeBootRecord(uint32_t catalogLba);
// sectorCount: the image's size in 512-byte sectors; emulated media always say 1.
BootBlock MakeBootCatalog(uint32_t imageLba, uint64_t sectorCount, uint8_t mediaType);

// The catalog's block when block is an El Torito boot record.
std::optional<uint32_t> BootRecordCatalogLba(const uint8_t* block);

// What the validation and default entries at the start of a catalog block say.
struct CatalogEntry {
  uint8_t platform = 0;
  uint8_t mediaType = 0;
  uint16_t sectorCount = 0;
  uint32_t loadRba = 0;
};
CatalogEntry ReadCatalogEntry(const uint8_t* catalog);

}  // namespace voluminar
