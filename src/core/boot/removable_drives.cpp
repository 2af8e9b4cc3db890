/*
 * Collects device names from two places, floppy nodes in the device folder and removable disks in
 * sysfs, then asks for the size of each one.
 */
#include "core/boot/removable_drives.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/boot/capture_floppy.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;

bool IsFloppyName(const std::string& name) {
  // Requires digits after the prefix, so fd0 passes while fd and fd0u1440 do not.
  if (name.size() < 3 || !name.starts_with("fd")) return false;
  return name.find_first_not_of("0123456789", 2) == std::string::npos;
}

// The first character of a one-word sysfs attribute; '\0' when it cannot be read.
char SysfsFlag(const fs::path& file) {
  std::ifstream in(file);
  char value = '\0';
  in >> value;
  return value;
}

std::string SysfsWord(const fs::path& file) {
  std::ifstream in(file);
  std::string word;
  in >> word;
  return word;
}

}  // namespace

std::vector<RemovableDrive> ListRemovableDrives(const std::string& sysRoot, const std::string& devRoot) {
  // The set drops a floppy found in both places and puts the names in text order.
  std::set<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(devRoot, error)) {
    const std::string name = entry.path().filename().string();
    if (IsFloppyName(name) && !entry.is_directory(error)) names.insert(name);
  }
  // sysfs lists whole disks only; their partitions are folders inside them.
  const fs::path block = fs::path(sysRoot) / "block";
  for (const fs::directory_entry& entry : fs::directory_iterator(block, error)) {
    const std::string name = entry.path().filename().string();
    if (SysfsFlag(entry.path() / "removable") != '1') continue;
    // A missing type file reads as an empty word, so such a drive stays in the list.
    if (SysfsWord(entry.path() / "device" / "type") == "5") continue;  // SCSI type 5: CD/DVD
    if (fs::exists(fs::path(devRoot) / name, error)) names.insert(name);
  }

  std::vector<RemovableDrive> drives;
  for (const std::string& name : names) {
    RemovableDrive drive;
    drive.device = (fs::path(devRoot) / name).string();
    DriveType type = DriveType::Fixed;
    // A drive whose size cannot be read, such as one without a medium, is still listed, with size
    // 0.
    if (!GetDriveInfo(drive.device, type, drive.totalBytes)) drive.totalBytes = 0;
    drives.push_back(std::move(drive));
  }
  return drives;
}

std::string DriveSizeText(uint64_t totalBytes) {
  const double megabytes = static_cast<double>(totalBytes) / 1048576.0;
  char text[64];
  // Switching at 1000 rather than 1024 keeps megabytes to three digits before the point; 1000 MB
  // prints as 0.98 GB, and 1,474,560 bytes as 1.41 MB.
  if (megabytes >= 1000.0)
    std::snprintf(text, sizeof text, "%7.2f GB", megabytes / 1024.0);
  else
    std::snprintf(text, sizeof text, "%7.2f MB", megabytes);
  return text;
}

}  // namespace voluminar
