/*
 * Builds the drive layer's texts as plain strings from codes, device names and block numbers. The
 * functions share no state and call nothing of each other, so they can be used in any order.
 */
#include "core/drive/drive_messages.h"

#include <cstdio>
#include <system_error>

namespace voluminar {

std::string OpticalAccessMessage(const std::string& deviceGroup, const std::string& firstDevice) {
  return std::string(kAdministratorMessage) +
         "\nOptical drives need read-write access: run as root, or add your user to the group "
         "that owns " + firstDevice + " (e.g. 'sudo usermod -aG " + deviceGroup +
         " $USER', then log in again).";
}

std::string AspiAdapterErrorMessage(int hostAdapter) {
  return "ASPI Error at Hostadapter " + std::to_string(hostAdapter);
}

std::string SystemErrorText(int systemError) { return std::system_category().message(systemError); }

// The suffix takes at most 8 characters, as in "(0xFF): ", so a command of up to 39 fits the 48
// bytes with its terminator; snprintf cuts a longer one short.
std::string ModePagePrefix(const char* command, uint8_t pageCode) {
  char text[48];
  std::snprintf(text, sizeof text, "%s(0x%X): ", command, static_cast<unsigned>(pageCode));
  return text;
}

std::string ReadDiscInfoErrorMessage(int code) {
  return "ReadDiscInfo error. Code: " + std::to_string(code);
}

std::string SyncCacheErrorMessage(int code) { return "SyncCache error. Code: " + std::to_string(code); }

std::string CloseSessionErrorMessage(int code) {
  return "Close Session error. Code: " + std::to_string(code);
}

std::string CloseTrackErrorMessage(int code, int track) {
  return "Close Track error. Code: " + std::to_string(code) + ", Track: " + std::to_string(track);
}

std::string Write10ErrorMessage(int code, uint32_t lba) {
  return "Write10 error. Code: " + std::to_string(code) + ", LBA: " + std::to_string(lba);
}

// A holder of 0 or below leaves out the process part; 4321 gives " (process 4321)".
std::string DriveInUseMessage(const std::string& drive, int holder) {
  return "The drive " + drive + " is in use by another program" +
         (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) + "; try again once it has finished.";
}

// Ends at the bracket, without the colon and space ModePagePrefix adds: /dev/sr0, true and 2 give
// "CloseSession('/dev/sr0', 1, 2)".
std::string CloseSessionCallPrefix(const std::string& device, bool closeSession, int track) {
  return "CloseSession('" + device + "', " + std::to_string(closeSession ? 1 : 0) + ", " +
         std::to_string(track) + ")";
}

}  // namespace voluminar
