#pragma once
// The texts the boot image captures show.

#include <cstdint>
#include <string>

namespace voluminar {

inline constexpr const char* kDriveNotReadyMessage = "Drive not ready.";
inline constexpr const char* kDeviceNotReadyMessage = "Device not ready.";
inline constexpr const char* kNotBootableMessage = "Is not a bootable disc.";
inline constexpr const char* kUnsupportedBootImageMessage = "Unspported boot image type.";
inline constexpr const char* kDriveNotOpenedMessage = "The drive could not be opened.";

// drive + " isn't a removable drive."
std::string NotRemovableMessage(const std::string& drive);

// A failed floppy read: the system's error number, the drive, the first sector and the count.
std::string SectorReadErrorMessage(int systemError, const std::string& drive, uint64_t first, uint32_t count);

// A failed read of blocks from a CD: which ones, so that no half-read image is taken for whole.
std::string DiscReadErrorMessage(uint32_t firstBlock, uint32_t count);

}  // namespace voluminar
