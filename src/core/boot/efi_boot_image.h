#pragma once
// A UEFI boot entry for the project: a FAT image that UEFI firmware opens as the disc's EFI
// system partition (it holds EFI/BOOT/BOOTX64.EFI and the like).

#include <string>

#include "core/model/cindervale.h"

namespace voluminar {

// Adds the FAT image fileName as a no-emulation entry of platform UEFI: beside the default
// entry of a bootable project, or as the default entry of one that boots nothing yet. False,
// after showing the reason, when the file cannot be read or holds no FAT volume.
bool AddEfiBootImage(TCindervale& project, const std::string& fileName);

}  // namespace voluminar
