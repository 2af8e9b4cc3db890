// The removable drives the floppy boot image window offers, found in a made-up /sys and /dev,
// and how their sizes read.

#include "core/boot/removable_drives.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

TEST(RemovableDrivesTest, FloppiesAndRemovableWholeDisksWithTheirSizes) {
  TempTree tree;
  const fs::path dev = tree.Folder("dev");
  const fs::path sys = tree.Folder("sys");
  const auto disk = [&](const std::string& name, const std::string& removable, uintmax_t bytes) {
    if (!removable.empty()) tree.File("sys/block/" + name + "/removable", removable + "\n");
    tree.File("dev/" + name, "");
    fs::resize_file(dev / name, bytes);  // sparse
  };
  disk("fd0", "", 1474560);                  // floppies need no sysfs entry
  disk("sda", "0", 1 << 20);                 // a fixed disk
  disk("sdb", "1", uintmax_t{2} << 30);      // a stick
  tree.File("sys/block/sdb/sdb1/partition", "1\n");
  disk("sdb1", "", 1 << 20);                 // its partition
  disk("sdd", "1", 0);                       // a card reader without a card
  disk("sr0", "1", 1 << 20);                 // an optical drive
  tree.File("sys/block/sr0/device/type", "5\n");
  tree.File("sys/block/sdc/removable", "1\n");  // gone from /dev
  tree.Folder("dev/fd");                         // the process's descriptors
  tree.File("dev/fdisk", "");

  const std::vector<RemovableDrive> drives = ListRemovableDrives(sys.string(), dev.string());
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].device, (dev / "fd0").string());
  EXPECT_EQ(drives[0].totalBytes, 1474560u);
  EXPECT_EQ(drives[1].device, (dev / "sdb").string());
  EXPECT_EQ(drives[1].totalBytes, uint64_t{2} << 30);
  EXPECT_EQ(drives[2].device, (dev / "sdd").string());
  EXPECT_EQ(drives[2].totalBytes, 0u);

  EXPECT_TRUE(ListRemovableDrives((tree.Path() / "nosys").string(), (tree.Path() / "nodev").string()).empty());
}

TEST(RemovableDrivesTest, SizesInMegabytesUpTo1000ThenGigabytes) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "   0.00 MB"},
      {1474560, "   1.41 MB"},                      // a 1.44 MB floppy
      {1048565514, " 999.99 MB"},                   // 999.99 MB
      {uint64_t{1000} << 20, "   0.98 GB"},         // 1000 MB
      {uint64_t{2} << 30, "   2.00 GB"},
      {uint64_t{1} << 40, "1024.00 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveSizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace voluminar::test
