#pragma once
// Another process that holds a drive: a forked child takes the drive's lock, says so through a
// pipe, and keeps it until told to let go. Each step waits on the other side's word, never on
// the clock.

#include <sys/types.h>

#include <string>

#include "core/drive/device_entry.h"

namespace voluminar::test {

class DriveHolder {
 public:
  // Returns once the child holds the drive; the test fails when it could not take it.
  explicit DriveHolder(const TDeviceEntry& drive);
  // Lets go (if not yet) and reaps the child.
  ~DriveHolder();
  DriveHolder(const DriveHolder&) = delete;
  DriveHolder& operator=(const DriveHolder&) = delete;

  pid_t Pid() const { return child_; }
  // Returns once the child has let go of the drive and ended.
  void LetGo();

 private:
  pid_t child_ = -1;
  int tell_ = -1;  // parent -> child: let go
};

// A drive entry naming a medium file (emulated) or a device node (pass-through).
TDeviceEntry DriveAt(DriveKind kind, const std::string& path);

}  // namespace voluminar::test
