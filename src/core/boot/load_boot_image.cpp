// Taking a local boot image file for the project, with the emulation its contents call for.

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "core/boot/boot_file_system.h"
#include "core/model/cindervale.h"
#include "core/reader/image_sectors.h"

namespace voluminar {

bool TCindervale::LoadBootImage(const std::string& fileName) {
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

    // A project that boots nothing yet has no further entries to keep.
    if (FKind != kKindBootableData) FMoreBoot.clear();
    FBoot.Platform = 0;  // a BIOS boot image
    FBoot.SectionId.clear();
    FBoot.MediaType = BootMediaTypeFor(DetectBootFileSystem(sector), size);
    FBoot.ImageSize = static_cast<int32_t>(size);
    FBoot.ImageFile = fileName;
    FKind = kKindBootableData;
    return true;
  } catch (const std::exception& failure) {
    interaction_.Error(failure.what());
    return false;
  }
}

}  // namespace voluminar
