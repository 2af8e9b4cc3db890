#pragma once
// Linux's optical devices (/dev/sr0, /dev/sr1 ...) and whether this user may drive them.

#include <string>
#include <vector>

namespace voluminar {

struct OpticalDeviceDirs {
  std::string sysBlock = "/sys/class/block";  // where the kernel lists its block devices
  std::string dev = "/dev";
};

// The optical devices in number order (sr2 before sr10): those the kernel lists, or, where
// sysfs is not mounted, those in the device folder.
std::vector<std::string> ListOpticalDevices(const OpticalDeviceDirs& dirs = {});

struct OpticalAccess {
  bool allowed = true;
  std::string device;  // the first device that refused
  std::string group;   // the group that owns it
};

// Every device opens read-write for this process (commands need it). No device at all is fine.
OpticalAccess CheckOpticalAccess(const std::vector<std::string>& devices);

}  // namespace voluminar
