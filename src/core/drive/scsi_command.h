#pragma once
// One SCSI command as every transport carries it (the pass-through, the ASPI manager, the
// emulated drive): a CDB, a data buffer with its direction, length and time-out in; the
// drive's status and sense bytes out.

#include <array>
#include <cstdint>

namespace voluminar {

// Data from the drive is also the direction of commands without data, as pass-through
// requests mark them.
enum class DataDirection : uint8_t { ToDrive = 0, FromDrive = 1 };

constexpr std::size_t kSenseBytes = 32;

struct ScsiCommand {
  std::array<uint8_t, 16> cdb{};  // zero behind cdbLength
  uint8_t cdbLength = 0;
  DataDirection direction = DataDirection::FromDrive;
  uint8_t* buffer = nullptr;  // nullptr when transferLength is 0
  uint32_t transferLength = 0;
  uint32_t timeoutSeconds = 5;
  uint8_t senseLength = kSenseBytes;  // 14 for MODE SENSE / MODE SELECT
  // READ(10), READ CD and WRITE(10) of a transfer loop run on the descriptor the loop opened
  // and keeps in the entry's Handle; every other command opens the device for itself.
  bool onCallerHandle = false;
};

struct ScsiOutcome {
  // The request reached the drive and came back. False: the system (or the ASPI manager)
  // could not carry it; systemError then holds an errno value for the message.
  bool delivered = false;
  int systemError = 0;
  // False when the device could not even be opened: the command then fails without a message.
  bool deviceOpened = true;
  uint8_t status = 0;  // SCSI status: 0 good, 2 check condition
  // The drive's sense data when it reported an error; all zero when the command succeeded,
  // so byte 0 (the response code, 0x70 or 0x71) is 0 exactly when it went well.
  std::array<uint8_t, kSenseBytes> sense{};
  uint32_t transferred = 0;  // bytes the drive moved; never read a reply beyond it

  uint8_t SenseKey() const { return sense[2] & 0x0F; }
  uint8_t Asc() const { return sense[12]; }
  uint8_t Ascq() const { return sense[13]; }
};

}  // namespace voluminar
