#pragma once
// The data the emulated drive answers its reading commands with, built whole from the medium;
// the drive hands out as much of each as the command's allocation length takes.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/drive/medium_file.h"

namespace voluminar {

using Reply = std::vector<uint8_t>;

// A command the drive ends with CHECK CONDITION: sense key, code and qualifier, and the
// block the error is about when it is about one.
struct CheckCondition {
  uint8_t key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
  std::optional<uint32_t> information{};
};

// Senses the drive gives, named as MMC names them.
namespace sense {
constexpr CheckCondition kInvalidOpcode{5, 0x20, 0x00};
constexpr CheckCondition kInvalidField{5, 0x24, 0x00};
constexpr CheckCondition kInvalidParameter{5, 0x26, 0x00};
constexpr CheckCondition kOutOfRange{5, 0x21, 0x00};
constexpr CheckCondition kInvalidWriteAddress{5, 0x21, 0x02};
constexpr CheckCondition kIllegalTrackMode{5, 0x64, 0x00};
constexpr CheckCondition kIncompatibleMedium{5, 0x30, 0x02};
constexpr CheckCondition kCannotWriteMedium{5, 0x30, 0x05};
constexpr CheckCondition kSequenceError{5, 0x2C, 0x00};
constexpr CheckCondition kRemovalPrevented{5, 0x53, 0x02};
constexpr CheckCondition kSavingUnsupported{5, 0x39, 0x00};
constexpr CheckCondition kNoMediumTrayClosed{2, 0x3A, 0x01};
constexpr CheckCondition kNoMediumTrayOpen{2, 0x3A, 0x02};
constexpr CheckCondition kBecomingReady{2, 0x04, 0x01};
constexpr CheckCondition kUnrecoveredRead{3, 0x11, 0x00};
constexpr CheckCondition kWriteError{3, 0x0C, 0x00};
constexpr CheckCondition kWriteProtected{7, 0x27, 0x00};
}  // namespace sense

Reply InquiryReply(const Medium& medium);
// GET CONFIGURATION with its RT field and starting feature number.
Reply ConfigurationReply(const Medium& medium, uint8_t requestType, uint16_t startFeature);
Reply DiscInformationReply(const Medium& medium);
// READ TOC formats 0, 1, 2, 4 and 5 (CD-TEXT). Throws CheckCondition.
Reply TocReply(const Medium& medium, uint8_t format, bool msf, uint8_t startTrack);
// READ TRACK INFORMATION by address type (0 LBA, 1 track, 2 session). Throws CheckCondition.
Reply TrackInformationReply(const Medium& medium, uint8_t addressType, uint32_t address);
Reply CapacityReply(const Medium& medium);
// MODE SENSE(10) without block descriptors; page 0x3F gives every page. Throws CheckCondition.
Reply ModeSenseReply(const Medium& medium, uint8_t pageCode, uint8_t pageControl);
// READ DVD STRUCTURE format 0 (physical format information). Throws CheckCondition.
Reply DvdStructureReply(const Medium& medium, uint8_t format);
Reply MechanismStatusReply(const Medium& medium);
// GET EVENT STATUS NOTIFICATION, polled, for the classes asked.
Reply EventStatusReply(const Medium& medium, uint8_t classes);

// Takes mode page 5 out of a MODE SELECT(10) parameter list. Throws CheckCondition.
WriteParameters ParseModeSelect(const Medium& medium, const uint8_t* list, std::size_t length);

}  // namespace voluminar
