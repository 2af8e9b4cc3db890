/*
 * Supplies the wording for boxes and log lines as compile-time constants where the text is fixed,
 * and as small functions where a device, image, cause or block number has to go in. The functions
 * only build and return a new string; showing or logging it is left to the caller. They add the
 * closing full stop themselves, so a cause is passed without one.
 */
#pragma once
// The texts burns, quick erases and the verify after a burn show or log.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/drive/drive_messages.h"

namespace voluminar::burn {

inline constexpr const char* kDeviceNotReady = "Device not ready.";
inline constexpr const char* kDriveBusy = kDriveBusyMessage;
inline constexpr const char* kDiscNotEmpty = "Is not a empty disc.";
// CheckDisc shows this once the sectors needed reach the free blocks, so an image of exactly the
// free size is refused too.
inline constexpr const char* kInsufficientSpace = "Insufficient free disc space.";
inline constexpr const char* kDvdTrackKinds = "Can not write 'AUDIO' or 'MODE2/2336' tracks into DVD disc.";
// Any track with a session above 1 brings this up, before the disc is checked or anything is
// written.
inline constexpr const char* kMultiSession =
    "Can not burn multi-session image files. Please open this file, then\n"
    "use 'Save as' to convert this file to an single session image.";
// BinMode's findings choose among these three questions: no sync pattern in the first 12 bytes
// asks the 2048 one, a sync pattern with mode byte 2 the MODE2 one, any other sync pattern this
// one.
inline constexpr const char* kRawBinQuestion = "The image file will be processed as 'MODE1/2352' format. Continue?";
inline constexpr const char* kPlainBinQuestion = "The image file will be processed as 'MODE1/2048' format. Continue?";
inline constexpr const char* kRawMode2BinQuestion = "The image file will be processed as 'MODE2/2352' format. Continue?";
inline constexpr const char* kLeadInAndLeadOut = "Lead-in and Lead-out";
inline constexpr const char* kBurningCancelled = "Burning cancelled";
inline constexpr const char* kStartingQuickErase = "Starting quick erase ...";
inline constexpr const char* kVerifying = "Verifying ...";
inline constexpr const char* kVerifyPassed = "Verify passed";
inline constexpr const char* kVerifyCancelled = "Verify cancelled";
inline constexpr const char* kCannotReadTrackInformation = "Can not read track information.";
inline constexpr const char* kCannotReadDiscInformation = "Can not read disc information.";

// "Device not ready." with what the drive said about it, when it said something.
inline std::string NotReadyMessage(const std::string& device, const std::string& cause) {
  // An empty cause drops the device name as well, leaving the bare sentence.
  return cause.empty() ? std::string(kDeviceNotReady) : std::string(kDeviceNotReady) + " " + device + ": " + cause + ".";
}
inline std::string NotRewritableMessage(const std::string& device, const std::string& discType) {
  return "Can not erase the disc in " + device + ": a " + discType + " disc is not rewritable.";
}
inline std::string EraseRefusedMessage(const std::string& device, const std::string& cause) {
  return "Can not erase the disc in " + device + ": " + cause + ".";
}

// Disc-At-Once refusals: each names the image or the drive and why.
inline std::string DaoNeedsCueSheetMessage(const std::string& image) {
  return "Can not burn '" + image + "' Disc-At-Once: only a cue sheet (.cue) with its data files is written that way.";
}
inline std::string DaoRefusedMessage(const std::string& device, const std::string& cause) {
  // The parentheses confine the choice to the cause, because + binds tighter than ?:. With an
  // empty cause the text ends "(session at once)."
  return "The drive " + device + " does not write Disc-At-Once (session at once)" + (cause.empty() ? "" : ": " + cause) + ".";
}
inline std::string DaoOnDvdMessage(const std::string& device) {
  return "Can not burn Disc-At-Once on the disc in " + device + ": Disc-At-Once writes CDs, and it holds a DVD.";
}
inline std::string CueSheetRefusedMessage(const std::string& device, const std::string& cause) {
  return "The drive " + device + " refused the session's cue sheet" + (cause.empty() ? "" : ": " + cause) + ".";
}
inline std::string CannotReadAtipMessage(const std::string& device) {
  return "Can not write CD-TEXT with the disc in " + device + ": the drive does not say where its lead-in starts (ATIP).";
}

inline std::string CannotOpenDriveMessage(const std::string& device) { return "Can not open drive " + device; }

// trackNumber counts from 1 in the image's track list.
inline std::string VerifyDiffersMessage(uint32_t lba, std::size_t trackNumber) {
  // The block is the address on the disc, not an offset in the track: a track starting at 1000, 40
  // sectors done, differing at the fourth block of the next read, gives 1043.
  return "Verify failed: block " + std::to_string(lba) + " of track " + std::to_string(trackNumber) +
         " differs from the image.";
}
inline std::string VerifyUnreadableMessage(uint32_t lba, std::size_t trackNumber) {
  return "Verify failed: block " + std::to_string(lba) + " of track " + std::to_string(trackNumber) +
         " could not be read.";
}

}  // namespace voluminar::burn
