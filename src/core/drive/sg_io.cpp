/*
 * Sends one command through the SG_IO ioctl and turns the kernel's reply into a ScsiOutcome.
 * SendSgIo fills the request header, makes the blocking call and copies the reply fields into an
 * SgReply; InterpretSgReply then judges them without touching a device. Neither function keeps
 * state or closes the descriptor.
 */
#include "core/drive/sg_io.h"

#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

namespace voluminar {

namespace {
constexpr uint16_t kHostTimedOut = 0x03;     // DID_TIME_OUT
constexpr uint16_t kDriverSense = 0x08;      // DRIVER_SENSE: sense data follows, not a failure
constexpr uint16_t kDriverTimedOut = 0x06;   // DRIVER_TIMEOUT
constexpr uint8_t kFixedSenseCurrent = 0x70;
constexpr uint8_t kAbortedCommand = 0x0B;
constexpr uint8_t kRecoveredError = 0x01;
}  // namespace

ScsiOutcome InterpretSgReply(const SgReply& reply) {
  ScsiOutcome outcome;
  // Only the low four bits hold the driver's code, so the bits above them must not count as a
  // failure.
  const uint16_t driverFailure = reply.driverStatus & 0x0F;
  const bool transportFailed = reply.hostStatus != 0 || (driverFailure != 0 && driverFailure != kDriverSense);
  const std::size_t senseBytes = reply.sense ? std::min<std::size_t>(reply.senseWritten, kSenseBytes) : 0;

  // A failed transport is overruled when the drive gave both a bad status and sense, since the
  // drive's own answer says more. Host status 0x03 with status 0 gives ETIMEDOUT.
  if (transportFailed && (reply.status == 0 || senseBytes == 0)) {
    const bool timedOut = reply.hostStatus == kHostTimedOut || driverFailure == kDriverTimedOut;
    outcome.systemError = timedOut ? ETIMEDOUT : EIO;
    return outcome;
  }
  outcome.delivered = true;
  outcome.status = reply.status;
  // The clamp keeps the subtraction within range: 2048 bytes asked with resid 512 gives 1536
  // moved, a negative resid counts as 0, and one above the length gives 0 moved.
  const uint32_t notMoved = static_cast<uint32_t>(std::clamp<int64_t>(reply.resid, 0, reply.length));
  outcome.transferred = reply.length - notMoved;
  if (reply.status != 0) {
    std::copy_n(reply.sense, senseBytes, outcome.sense.begin());
    if (outcome.sense[0] == 0) {
      // A refusal without (usable) sense still has to read as the drive's error.
      outcome.sense[0] = kFixedSenseCurrent;
      outcome.sense[2] = kAbortedCommand;
      // Byte 7 of fixed-format sense counts the bytes after it, so 10 announces 18 bytes in all.
      outcome.sense[7] = 10;
    }
    // Some adapters report a refused command's buffer as moved whole; whatever it holds then
    // is padding or an earlier reply. Only a recovered error comes with real data.
    if (outcome.SenseKey() != kRecoveredError) outcome.transferred = 0;
  }
  return outcome;
}

ScsiOutcome SendSgIo(int fd, const ScsiCommand& command) {
  std::array<uint8_t, kSenseBytes> sense{};
  // The header wants a pointer to writable bytes, and the command is const, hence the copy. It
  // must live until the ioctl returns.
  std::array<uint8_t, 16> cdb = command.cdb;
  sg_io_hdr_t header{};
  header.interface_id = 'S';
  header.cmd_len = command.cdbLength;
  header.cmdp = cdb.data();
  header.mx_sb_len = std::min<uint8_t>(command.senseLength, kSenseBytes);
  header.sbp = sense.data();
  header.dxfer_len = command.transferLength;
  header.dxferp = command.transferLength > 0 ? command.buffer : nullptr;
  // The length decides before the direction, because commands without data are marked FromDrive.
  if (command.transferLength == 0)
    header.dxfer_direction = SG_DXFER_NONE;
  else
    header.dxfer_direction =
        command.direction == DataDirection::FromDrive ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
  // Multiplied in 64 bits, as 5,000,000 seconds would overflow 32 bits as milliseconds; the result
  // is then capped at the largest value the field holds.
  const uint64_t milliseconds = uint64_t{command.timeoutSeconds} * 1000;
  header.timeout = static_cast<unsigned>(std::min<uint64_t>(milliseconds, 0xFFFFFFFFu));

  if (::ioctl(fd, SG_IO, &header) < 0) {
    ScsiOutcome outcome;
    outcome.systemError = errno;
    return outcome;
  }
  SgReply reply;
  reply.status = header.status;
  reply.hostStatus = header.host_status;
  reply.driverStatus = header.driver_status;
  reply.senseWritten = header.sb_len_wr;
  reply.resid = header.resid;
  reply.length = command.transferLength;
  reply.sense = sense.data();
  return InterpretSgReply(reply);
}

}  // namespace voluminar
