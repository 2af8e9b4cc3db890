#pragma once
// What a boot image holds, judged by its first 512 bytes and its size: the file system its
// boot sector names, and from that the medium El Torito lets the BIOS emulate.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace voluminar {

constexpr std::size_t kBootSectorSize = 512;

enum BootFileSystem : int8_t { kBootNone = -1, kBootFat12 = 0, kBootFat16 = 1, kBootFat32 = 2, kBootNtfs = 3 };

enum BootMediaType : uint8_t {
  kNoEmulation = 0,
  kFloppy12 = 1,   // 1.2 MB
  kFloppy144 = 2,  // 1.44 MB
  kFloppy288 = 3,  // 2.88 MB
  kHardDisk = 4,
};

// Sectors of 512 bytes of the emulated floppies, by media type 1 to 3.
constexpr uint32_t kFloppySectors[] = {0, 2400, 2880, 5760};

// sector: the first 512 bytes of the image.
int8_t DetectBootFileSystem(const uint8_t* sector);

// The floppy an image of exactly size bytes is, if any.
std::optional<uint8_t> FloppyMediaTypeFor(uint64_t size);

// The emulation for an image of size bytes whose boot sector names fileSystem: a floppy for
// an image of exactly a floppy's size, whatever its boot sector holds (floppy images of DOS
// tools and memory testers often have no BPB at all, and run as no-emulation code they
// reset the machine); a hard disk for FAT16, FAT32 and NTFS; else none.
uint8_t BootMediaTypeFor(int8_t fileSystem, uint64_t size);

// The size of the FAT volume whose boot sector is sector, as its BPB gives it; nullopt when
// sector is no FAT boot sector. A UEFI boot image is such a volume.
std::optional<uint64_t> FatVolumeBytes(const uint8_t* sector);

}  // namespace voluminar
