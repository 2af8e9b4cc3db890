#include "core/boot/boot_file_system.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/model/both_endian.h"

namespace voluminar {
namespace {

// The name a boot sector keeps in [first, first + length): cut at a zero byte, lower case,
// without the blanks that pad it.
std::string NameAt(const uint8_t* sector, std::size_t first, std::size_t length) {
  std::string name(reinterpret_cast<const char*>(sector + first), length);
  name.resize(std::min(name.size(), name.find('\0')));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto begin = name.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return name.substr(begin, name.find_last_not_of(' ') - begin + 1);
}

}  // namespace

int8_t DetectBootFileSystem(const uint8_t* sector) {
  if (NameAt(sector, 3, 4) == "ntfs") return kBootNtfs;     // OEM name
  if (NameAt(sector, 82, 5) == "fat32") return kBootFat32;  // FAT32 extended BPB
  const std::string fat = NameAt(sector, 54, 5);            // FAT12/16 extended BPB
  if (fat == "fat16") return kBootFat16;
  if (fat == "fat12") return kBootFat12;
  return kBootNone;
}

std::optional<uint8_t> FloppyMediaTypeFor(uint64_t size) {
  for (uint8_t type = kFloppy12; type <= kFloppy288; ++type)
    if (size == uint64_t{kFloppySectors[type]} * kBootSectorSize) return type;
  return std::nullopt;
}

uint8_t BootMediaTypeFor(int8_t fileSystem, uint64_t size) {
  if (const std::optional<uint8_t> floppy = FloppyMediaTypeFor(size)) return *floppy;
  if (fileSystem == kBootNone || fileSystem == kBootFat12) return kNoEmulation;
  return kHardDisk;
}

std::optional<uint64_t> FatVolumeBytes(const uint8_t* sector) {
  if (sector[510] != 0x55 || sector[511] != 0xAA) return std::nullopt;
  const uint16_t sectorBytes = GetLe16(sector + 11);
  if (sectorBytes < 512 || sectorBytes > 4096 || (sectorBytes & (sectorBytes - 1)) != 0) return std::nullopt;
  const uint16_t small = GetLe16(sector + 19);
  const uint64_t sectors = small != 0 ? small : GetLe32(sector + 32);
  if (sectors == 0) return std::nullopt;
  return sectors * sectorBytes;
}

}  // namespace voluminar
