// capture-boot inside the VM on QEMU's own drives, the ATAPI one (PIIX IDE) and the SCSI one
// (virtio-scsi): the floppy image a bootable ISO emulates comes back byte for byte; and from the
// PC's floppy drive, the whole disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "support/image_fixtures.h"
#include "support/qemu_vm.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

#ifndef VOLUMINAR_CLI
#error "the build says where voluminar-cli is"
#endif

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

class CaptureBootOnQemuDrives : public testing::TestWithParam<VmDrive> {
 protected:
  void SetUp() override { VOLUMINAR_REQUIRE_VM(); }
};

TEST_P(CaptureBootOnQemuDrives, TheEmulatedFloppyComesBackByteForByte) {
  TempTree work;
  std::mt19937 random(1440);
  std::string floppy(1474560, '\0');
  for (char& byte : floppy) byte = static_cast<char>(random());
  const fs::path source = work.Folder("tree");
  WriteFileBytes(source / "boot.img", floppy);
  const fs::path image = work.Path() / "boot.iso";
  const CommandResult made = RunCommand({"xorriso", "-as", "mkisofs", "-quiet", "-b", "boot.img", "-c", "boot.cat",
                                         "-o", image.string(), source.string()});
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  // The floppy goes in too, so that the comparison happens inside the VM.
  const fs::path expected = work.Path() / "expected.img";
  WriteFileBytes(expected, floppy);

  const CommandResult run =
      RunInVm(GetParam(), image, {fs::path(VOLUMINAR_CLI), expected},
              {"sh", "-c", "voluminar-cli capture-boot /dev/sr0 -o boot.btf && cmp boot.btf expected.img && echo same"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.out, "same\n") << run.err;
}

INSTANTIATE_TEST_SUITE_P(AtapiAndScsi, CaptureBootOnQemuDrives, testing::Values(VmDrive::kIde, VmDrive::kVirtioScsi),
                         [](const testing::TestParamInfo<VmDrive>& param) {
                           std::string name = VmDriveName(param.param);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The kernel's floppy driver, not a file: the size comes from the block device and the last
// read is a short one (2,880 sectors in reads of 100).
TEST(CaptureFloppyOnQemuDrive, TheWholeDiskComesBackByteForByte) {
  VOLUMINAR_REQUIRE_VM();
  TempTree work;
  std::mt19937 random(2880);
  std::string disk(1474560, '\0');
  for (char& byte : disk) byte = static_cast<char>(random());
  const fs::path floppy = work.Path() / "floppy.img";
  WriteFileBytes(floppy, disk);

  // The disk goes in as a file too, so that the comparison happens inside the VM.
  const CommandResult run = RunInVmWithFloppy(
      VmDrive::kIde, floppy, {fs::path(VOLUMINAR_CLI), floppy},
      {"sh", "-c", "voluminar-cli capture-boot --floppy /dev/fd0 -o f.img && cmp f.img floppy.img && echo same"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.out, "same\n") << run.err;
}

}  // namespace
}  // namespace voluminar::test
