#pragma once
// The El Torito boot record descriptor and the boot catalog: the validation entry, the
// default entry, and the sections of further entries (one per platform, UEFI's among them).
// Made for writing, and taken apart when an image is opened.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace voluminar {

constexpr std::size_t kBootBlockBytes = 2048;
using BootBlock = std::array<uint8_t, kBootBlockBytes>;

constexpr std::size_t kValidationEntrySize = 32;
constexpr std::size_t kDefaultEntrySize = 16;
constexpr std::size_t kCatalogEntrySize = 32;
constexpr uint32_t kBootRecordLba = 17;
// No catalog is read beyond this many blocks: a catalog that seems to go on is damaged.
constexpr uint32_t kMaxCatalogBlocks = 64;

constexpr uint8_t kPlatformX86 = 0x00;
constexpr uint8_t kPlatformPowerPc = 0x01;
constexpr uint8_t kPlatformMac = 0x02;
constexpr uint8_t kPlatformUefi = 0xEF;

// Stores the word at bytes 28-29 of a validation entry so that its sixteen words add up to 0.
void CatalogChecksum(uint8_t* validationEntry);

BootBlock MakeBootRecord(uint32_t catalogLba);

// One entry of a catalog. platform and sectionId are those of the entry's section (for the
// default entry: the validation entry's platform, and no ID).
struct CatalogEntry {
  uint8_t platform = 0;
  uint8_t mediaType = 0;
  uint16_t sectorCount = 0;
  uint32_t loadRba = 0;
  std::string sectionId;
  uint8_t systemType = 0;
};

// An entry to write: sectorCount is the image's size in 512-byte sectors; emulated media
// always say 1. An entry carried from an opened image says what it said there instead: its
// loader may be told to load only its first sectors, and its system type may matter to it.
struct CatalogImage {
  uint8_t platform = 0;
  uint8_t mediaType = 0;
  uint64_t sectorCount = 0;
  uint32_t imageLba = 0;
  std::string sectionId;
  std::optional<uint16_t> keptLoadSectors;
  std::optional<uint8_t> keptSystemType;
};

// Blocks a catalog of these entries (the default one first) takes.
uint32_t CatalogBlocks(std::size_t entries, std::size_t sections);
// Further entries of one platform and ID share a section, in the order they first come.
std::size_t CatalogSections(const std::vector<CatalogImage>& images);
// The catalog's whole blocks; images holds the default entry first. Needs at least one.
std::vector<uint8_t> MakeBootCatalog(const std::vector<CatalogImage>& images);

// The catalog's block when block is an El Torito boot record.
std::optional<uint32_t> BootRecordCatalogLba(const uint8_t* block);

// The default entry of a catalog block, whatever its validation entry says (a disc's
// catalog is read this far only to capture its floppy).
CatalogEntry ReadCatalogEntry(const uint8_t* catalog);

// Every bootable entry of the catalog held in the size bytes of catalog, the default entry
// first; none when the validation entry is not one. The walk stops at the last section, at
// anything that is no section header where one should stand, and at a section promising
// more entries than the bytes hold.
std::vector<CatalogEntry> ReadCatalogEntries(const uint8_t* catalog, std::size_t size);

}  // namespace voluminar
