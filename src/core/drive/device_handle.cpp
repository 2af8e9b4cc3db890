/*
 * Moves a file descriptor between handles, leaving -1 and no ownership behind, so that the
 * source's destructor closes nothing.
 */
#include <unistd.h>

#include <utility>

#include "core/drive/scsi_transport.h"

namespace voluminar {

DeviceHandle::DeviceHandle(DeviceHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owned_(std::exchange(other.owned_, false)) {}

DeviceHandle& DeviceHandle::operator=(DeviceHandle&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

DeviceHandle::~DeviceHandle() { Reset(); }

void DeviceHandle::Reset() {
  // A descriptor that is not owned is forgotten without being closed.
  if (owned_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  owned_ = false;
}

}  // namespace voluminar
