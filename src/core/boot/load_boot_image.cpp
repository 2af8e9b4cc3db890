// Taking a local boot image file for the project, with the emulation its contents call for
// or the person chose.

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "core/boot/boot_file_system.h"
#include "core/model/cindervale.h"
#include "core/reader/image_sectors.h"

namespace voluminar {
namespace {

uint8_t ChosenMediaType(BootEmulation emulation, const std::string& fileName, const uint8_t* sector, uint64_t size) {
  switch (emulation) {
    case BootEmulation::None:
      return kNoEmulation;
    case BootEmulation::HardDisk:
      return kHardDisk;
    case BootEmulation::Floppy:
      if (const std::optional<uint8_t> floppy = FloppyMediaTypeFor(size)) return *floppy;
      throw std::runtime_error("The boot image file \"" + fileName + "\" is " + std::to_string(size) +
                               " bytes; an emulated floppy is 1,228,800, 1,474,560 or 2,949,120 bytes.");
    case BootEmulation::FromContents:
      break;
  }
  return BootMediaTypeFor(DetectBootFileSystem(sector), size);
}

}  // namespace

bool TCindervale::LoadBootImage(const std::string& fileName, BootEmulation emulation) {
  try {
    ImageSectors file(fileName, {});
    const uint64_t size = file.FileSize();
    // An empty image would leave the catalog pointing at whatever follows it.
    if (size == 0) throw std::runtime_error("The boot image file \"" + fileName + "\" is empty.");
    if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      throw std::runtime_error("The boot image file \"" + fileName + "\" is larger than 2 GB.");
    // A shorter file is judged by what it has; the rest of the sector reads as zeros.
    uint8_t sector[kBootSectorSize] = {};
    file.ReadRaw(0, sizeof sector, sector);
    const uint8_t mediaType = ChosenMediaType(emulation, fileName, sector, size);

    // A project that boots nothing yet has no further entries to keep.
    if (FKind != kKindBootableData) FMoreBoot.clear();
    FBoot.Platform = 0;  // a BIOS boot image
    FBoot.SectionId.clear();
    FBoot.MediaType = mediaType;
    FBoot.ImageSize = static_cast<int32_t>(size);
    FBoot.ImageFile = fileName;
    // What the opened image's catalog said of the image replaced no longer holds.
    FBoot.LoadSectors = 0;
    FBoot.SystemType = 0;
    FKind = kKindBootableData;
    return true;
  } catch (const std::exception& failure) {
    interaction_.Error(failure.what());
    return false;
  }
}

}  // namespace voluminar
