// Which udev events make the drive windows look at their drives again.

#include "core/drive/media_monitor.h"

#include <gtest/gtest.h>

namespace voluminar::test {
namespace {

// A name like sr0 or the ID_CDROM property marks an optical drive. A change event must also tell
// of the medium, so sr0 with ID_CDROM alone does not count, and neither does sda, whose medium
// changed but which has no optical mark.
TEST(MediaMonitorTest, OnlyOpticalDrivesAndTheirMediumChangesCount) {
  using Properties = std::map<std::string, std::string>;
  struct Case {
    const char* action;
    const char* sysname;
    Properties properties;
    bool counts;
  } cases[] = {
      {"add", "sr0", {}, true},
      {"remove", "sr1", {}, true},
      {"change", "sr0", {{"DISK_MEDIA_CHANGE", "1"}}, true},
      {"change", "sr0", {{"DISK_EJECT_REQUEST", "1"}}, true},
      {"change", "sr0", {{"ID_CDROM_MEDIA", "1"}, {"ID_CDROM_MEDIA_CD_R", "1"}}, true},
      {"change", "sr0", {{"ID_CDROM", "1"}}, false},  // a property refresh, no medium change
      {"change", "sdb", {{"ID_CDROM", "1"}, {"DISK_MEDIA_CHANGE", "1"}}, true},  // a USB drive under another name
      {"change", "sda", {{"DISK_MEDIA_CHANGE", "1"}}, false},
      {"add", "sdb", {}, false},
      {"bind", "sr0", {}, false},
      {"", "", {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsOpticalDriveEvent(c.action, c.sysname, c.properties), c.counts) << c.action << " " << c.sysname;
}

TEST(MediaMonitorTest, AnInactiveMonitorHasNothingToTake) {
  MediaMonitor monitor;
  // Whether the monitor is active depends on the machine, so both outcomes pass; the descriptor
  // has to agree, and is -1 when inactive.
  if (monitor.Active()) {
    EXPECT_GE(monitor.Descriptor(), 0);
  } else {
    EXPECT_EQ(monitor.Descriptor(), -1);
  }
  // Asked in both states, so an inactive monitor must answer false as well.
  EXPECT_FALSE(monitor.TakeOpticalEvents()) << "no drive changed while the test ran";
}

}  // namespace
}  // namespace voluminar::test
