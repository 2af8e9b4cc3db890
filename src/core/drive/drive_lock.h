#pragma once
// A drive belongs to one process for the whole of a long operation (burn, erase, backup, boot
// image capture): two burns on one medium would interleave their writes. The lock is an
// exclusive flock: on the device node of a real drive, and on a file beside the medium file of
// an emulated one (the medium file itself is replaced whole on every change, so a lock on it
// would stay with the old file). The system drops it when the process ends, however it ends.

#include <stdexcept>
#include <string>
#include <sys/types.h>

#include "core/drive/device_entry.h"

namespace voluminar {

// Another process holds the drive; what() names the drive and, where known, that process.
class DriveInUse : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DriveLock {
 public:
  // Holds nothing.
  DriveLock() = default;
  DriveLock(DriveLock&& other) noexcept;
  DriveLock& operator=(DriveLock&& other) noexcept;
  DriveLock(const DriveLock&) = delete;
  DriveLock& operator=(const DriveLock&) = delete;
  ~DriveLock();

  // Takes the drive at once or throws DriveInUse. A drive whose node or medium cannot even be
  // opened is not held (the operation then fails on its own, saying why); neither is one the
  // ASPI manager reaches, which names no file.
  static DriveLock Take(const TDeviceEntry& entry);

  bool Held() const { return fd_ >= 0; }

 private:
  explicit DriveLock(int fd) : fd_(fd) {}
  void Release();
  int fd_ = -1;
};

// The file an emulated drive's lock is taken on.
std::string MediumLockFile(const std::string& mediumFile);

}  // namespace voluminar
