#pragma once
// The texts the drive layer shows, in one place.

#include <cstdint>
#include <string>

namespace voluminar {

inline constexpr const char* kAdministratorMessage = "You must log on with administrator authority.";
inline constexpr const char* kAspiManagerMissingMessage =
    "Can not load ASPI manager, ASPI manager is need for using this function.";
inline constexpr const char* kScsiManagerMissingMessage = "SCSI-Manager not available.";
inline constexpr const char* kDriveBusyMessage = "Another drive operation is running.";

// The administrator box: the system's sentence, then how to get read-write access to the
// optical devices, naming the group that owns them.
std::string OpticalAccessMessage(const std::string& deviceGroup, const std::string& firstDevice);

// "ASPI Error at Hostadapter %d".
std::string AspiAdapterErrorMessage(int hostAdapter);

// The system's text for an errno value.
std::string SystemErrorText(int systemError);

// "ModeSense10(0x2A): " and "ModeSelect10(0x5): ": the page code in upper-case hexadecimal.
std::string ModePagePrefix(const char* command, uint8_t pageCode);

std::string ReadDiscInfoErrorMessage(int code);
std::string SyncCacheErrorMessage(int code);
std::string CloseSessionErrorMessage(int code);
std::string CloseTrackErrorMessage(int code, int track);
std::string Write10ErrorMessage(int code, uint32_t lba);
// A drive another process holds for a long operation; holder 0 when its process is not known.
std::string DriveInUseMessage(const std::string& drive, int holder);

// "CloseSession('%c', %d, %d)": the drive named by its device, the close-session flag, the track.
std::string CloseSessionCallPrefix(const std::string& device, bool closeSession, int track);

}  // namespace voluminar
