#pragma once
// Boot images copied whole from a bootable floppy disk, 512-byte sector by sector.

#include <cstdint>
#include <span>
#include <string>

namespace voluminar {

class Gauge;
class Interaction;

constexpr uint32_t kFloppySectorSize = 512;
// Sectors asked of the drive at once.
constexpr uint32_t kFloppySectorsPerRead = 100;

enum class DriveType { Fixed, Removable };

// The kind of drive `drive` (a device path) is and its size in bytes. Removable: /dev/fd*
// and block devices (or partitions of them) whose /sys/block/*/removable is 1; a regular
// file stands for a floppy disk, so a disk copied before can be captured again. False when
// the size cannot be read: no medium, no such device, a size of 0.
bool GetDriveInfo(const std::string& drive, DriveType& type, uint64_t& totalBytes);

// Reads count sectors from first on into buffer (at least count × 512 bytes). True only when
// every byte came; a failing or short read shows "Error when reading data:" with the system's
// error number, the drive and the sectors. A device that cannot be opened gives false
// without a message.
bool ReadSectors(const std::string& drive, uint64_t first, uint32_t count, std::span<uint8_t> buffer,
                 Interaction& interaction);

// Copies the whole disk in `drive` into fileName. False after the message saying why; the
// file is replaced only by a whole copy, so a failed capture leaves what stood there.
bool CaptureFloppyBootImage(const std::string& fileName, const std::string& drive, Gauge& bar,
                            Interaction& interaction);

}  // namespace voluminar
