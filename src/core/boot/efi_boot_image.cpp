/*
 * Checks that a file can serve as a UEFI boot image and enters it in the project's boot settings.
 * The size and the first sector are tested before the project is touched, so a refused file leaves
 * its settings as they were. Each refusal is thrown and shown by the one catch block.
 */
#include "core/boot/efi_boot_image.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "core/boot/boot_catalog.h"
#include "core/boot/boot_file_system.h"
#include "core/reader/image_sectors.h"

namespace voluminar {

bool AddEfiBootImage(TCindervale& project, const std::string& fileName) {
  try {
    ImageSectors file(fileName, {});
    const uint64_t size = file.FileSize();
    // ImageSize is a signed 32-bit field, so 2,147,483,647 bytes is the most it can hold.
    if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      throw std::runtime_error("The UEFI boot image file \"" + fileName + "\" is larger than 2 GB.");
    uint8_t sector[kBootSectorSize] = {};
    file.ReadRaw(0, sizeof sector, sector);
    // Firmware looks for its loader in a FAT file system; anything else would never boot.
    if (size < kBootSectorSize || !FatVolumeBytes(sector))
      throw std::runtime_error("The UEFI boot image file \"" + fileName + "\" holds no FAT file system.");

    TBootSetting boot;
    boot.Platform = kPlatformUefi;
    boot.MediaType = kNoEmulation;
    boot.ImageSize = static_cast<int32_t>(size);
    boot.ImageFile = fileName;
    if (project.FKind == kKindBootableData) {
      project.FMoreBoot.push_back(boot);
    } else {
      // Extra entries left in a project that wasn't bootable are dropped, or they would join the
      // new catalog.
      project.FBoot = boot;
      project.FMoreBoot.clear();
      project.FKind = kKindBootableData;
    }
    return true;
  } catch (const std::exception& failure) {
    project.UserInteraction().Error(failure.what());
    return false;
  }
}

}  // namespace voluminar
