#pragma once
// A drive as every command names it, and the list the drive windows show.

#include <array>
#include <cstdint>
#include <string>

namespace voluminar {

enum class DriveKind : uint8_t {
  PassThrough = 0,  // a Linux optical device reached with SG_IO (/dev/sr0 ...)
  Emulated = 1,     // the project's emulated drive; DevicePath is its medium file
  Aspi = 2,         // reached through the ASPI manager by adapter, target and LUN
};

struct TDeviceEntry {
  DriveKind Kind = DriveKind::PassThrough;
  std::string DevicePath;  // /dev/srN, or the emulated drive's medium file
  int32_t Handle = 0;      // an open descriptor during a bulk transfer; 0 otherwise
  uint8_t HostAdapter = 0;
  uint8_t Target = 0;
  uint8_t Lun = 0;
  uint8_t WriteCaps = 0;        // mode page 2A byte 3: CD-R 0x01, CD-RW 0x02, DVD-R 0x10, DVD-RAM 0x20
  uint16_t MaxWriteSpeed = 0;   // kB/s, mode page 2A bytes 18-19
  std::array<char, 8> Vendor{};
  std::array<char, 16> Product{};
  std::array<char, 4> Revision{};
};

constexpr std::size_t kMaxDevices = 27;

struct TDeviceList {
  uint8_t Count = 0;
  std::array<TDeviceEntry, kMaxDevices> Entries{};
};

// Vendor, product and revision without their trailing blanks and zeros, joined by blanks: how
// the drive windows and `devices` name a drive.
std::string DeviceDisplayName(const TDeviceEntry& entry);

// SG_IO on Linux when true, the ASPI manager when false. Set once by TCDLib::Initialize.
extern bool UseSpti;

}  // namespace voluminar
