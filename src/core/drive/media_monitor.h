#pragma once
// Tells when a disc goes into or out of an optical drive, or such a drive comes or goes: the
// udev events of the block devices sr*. A window watches Descriptor() for reading and calls
// TakeOpticalEvents() when it is readable.

#include <map>
#include <memory>
#include <string>

struct udev;
struct udev_monitor;

namespace voluminar {

// Whether one udev event of the block subsystem concerns an optical drive or its medium: a
// drive added or removed, or a change the kernel reports for it (DISK_MEDIA_CHANGE=1, and the
// ID_CDROM_MEDIA* properties udev adds). sysname: "sr0"; properties: the event's.
bool IsOpticalDriveEvent(const std::string& action, const std::string& sysname,
                         const std::map<std::string, std::string>& properties);

class MediaMonitor {
 public:
  // Listens to udev's events, or to the kernel's own where no udev daemon runs (containers,
  // small systems). Inactive, without a word, when neither can be opened: the window then
  // only lacks the automatic refresh.
  MediaMonitor();
  ~MediaMonitor();
  MediaMonitor(const MediaMonitor&) = delete;
  MediaMonitor& operator=(const MediaMonitor&) = delete;

  bool Active() const { return monitor_ != nullptr; }
  // -1 when inactive.
  int Descriptor() const;
  // Reads every pending event; true when at least one concerned an optical drive.
  bool TakeOpticalEvents();

 private:
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

}  // namespace voluminar
