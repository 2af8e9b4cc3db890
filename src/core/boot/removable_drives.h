#pragma once
// The removable disks a boot image can be copied from: floppy drives and the whole disks the
// kernel marks removable (USB floppy drives, card readers, sticks).

#include <cstdint>
#include <string>
#include <vector>

namespace voluminar {

struct RemovableDrive {
  std::string device;       // devRoot/NAME
  uint64_t totalBytes = 0;  // 0 when the drive holds no medium
};

// devRoot/fdN, and devRoot/NAME for each sysRoot/block/NAME whose `removable` is 1, sorted by
// name. Partitions are left out (a boot image is a whole disk), and so are optical drives
// (their `device/type` is 5), whose images the CD windows take.
std::vector<RemovableDrive> ListRemovableDrives(const std::string& sysRoot = "/sys", const std::string& devRoot = "/dev");

// totalBytes as the drive list shows it: "%7.2f MB", or "%7.2f GB" from 1000 MB on.
std::string DriveSizeText(uint64_t totalBytes);

}  // namespace voluminar
