#include "core/drive/drive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <utility>

#include "core/drive/drive_messages.h"

namespace voluminar {
namespace {

// The lock file where it can be made or opened; else the medium file itself, which is then
// not replaced either (its folder takes no new file), so a lock on it holds.
int OpenMediumLockTarget(const std::string& mediumFile) {
  const std::string lockFile = MediumLockFile(mediumFile);
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) fd = ::open(mediumFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return fd;
}

int OpenLockTarget(const TDeviceEntry& entry) {
  switch (entry.Kind) {
    case DriveKind::PassThrough:
      // O_NONBLOCK: the node opens also without a disc or with the tray out.
      return ::open(entry.DevicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    case DriveKind::Emulated:
      return OpenMediumLockTarget(entry.DevicePath);
    case DriveKind::Aspi:
      return -1;
  }
  return -1;
}

// The holder writes its process id into a lock file it could open for writing; 0 when none is
// there (a device node, a lock file being taken this instant).
pid_t HolderOf(int fd) {
  char text[24] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  pid_t pid = 0;
  const std::string_view digits(text, static_cast<std::size_t>(got));
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  return error == std::errc() && pid > 0 ? pid : 0;
}

void WriteHolder(int fd) {
  const std::string text = std::to_string(::getpid()) + "\n";
  // Only a courtesy for the refused: the lock holds whether or not this goes in.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

std::string MediumLockFile(const std::string& mediumFile) { return mediumFile + ".lock"; }

DriveLock::DriveLock(DriveLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DriveLock& DriveLock::operator=(DriveLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DriveLock::~DriveLock() { Release(); }

void DriveLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

DriveLock DriveLock::Take(const TDeviceEntry& entry) {
  DriveLock lock(OpenLockTarget(entry));
  if (!lock.Held()) return DriveLock();
  int taken = 0;
  do {
    taken = ::flock(lock.fd_, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) {
    if (errno == EWOULDBLOCK) throw DriveInUse(DriveInUseMessage(entry.DevicePath, HolderOf(lock.fd_)));
    // A file system without flock: nothing to hold the drive with, nothing to refuse on.
    return DriveLock();
  }
  if (entry.Kind == DriveKind::Emulated) WriteHolder(lock.fd_);
  return lock;
}

}  // namespace voluminar
