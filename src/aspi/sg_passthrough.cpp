/*
 * Runs one SCSI command as a blocking SG_IO call on a device node and sorts the result into two
 * kinds. A command that did not get through leaves delivered unset and a reason in systemError;
 * one that did carries the drive's SCSI status, which may itself report a failure.
 */
#include "aspi/sg_passthrough.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/platform/file_io.h"

namespace voluminar::aspi {

ScsiOutcome SendThroughSg(const std::string& device, const ScsiCommand& command) {
  ScsiOutcome outcome;
  // O_NONBLOCK lets an optical drive be opened even with no disc in it.
  FileDescriptor file(::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) {
    outcome.systemError = errno;
    return outcome;
  }
  sg_io_hdr_t request{};
  request.interface_id = 'S';
  request.cmd_len = command.cdbLength;
  request.cmdp = const_cast<unsigned char*>(command.cdb.data());
  // A null buffer forces the length to 0, which in turn selects SG_DXFER_NONE below.
  request.dxfer_len = command.buffer == nullptr ? 0 : command.transferLength;
  request.dxferp = command.buffer;
  request.dxfer_direction = request.dxfer_len == 0                            ? SG_DXFER_NONE
                            : command.direction == DataDirection::ToDrive ? SG_DXFER_TO_DEV
                                                                          : SG_DXFER_FROM_DEV;
  request.mx_sb_len = static_cast<unsigned char>(std::min<std::size_t>(command.senseLength, kSenseBytes));
  request.sbp = outcome.sense.data();
  // SG_IO counts in milliseconds: 600 seconds become 600000.
  request.timeout = command.timeoutSeconds * 1000;
  if (::ioctl(file.Get(), SG_IO, &request) < 0) {
    outcome.systemError = errno;
    outcome.sense.fill(0);
    return outcome;
  }
  if (request.host_status != 0 || (request.driver_status & 0x0F) == 0x06 /* DRIVER_TIMEOUT */) {
    outcome.systemError = EIO;
    outcome.sense.fill(0);
    return outcome;
  }
  outcome.delivered = true;
  outcome.status = request.status;
  // resid is what was not moved: 2048 bytes asked for with a resid of 48 give 2000.
  outcome.transferred = request.dxfer_len - static_cast<uint32_t>(std::max(request.resid, 0));
  if (request.status == 0 && request.sb_len_wr == 0) outcome.sense.fill(0);
  return outcome;
}

}  // namespace voluminar::aspi
