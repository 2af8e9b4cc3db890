// voluminar-cli's drive commands inside the VM, on QEMU's own drives: the ATAPI drive (PIIX
// IDE, AHCI) and the SCSI drive (virtio-scsi, LSI). Neither has READ TRACK INFORMATION, so
// `disc` shows what the facade makes of a drive without it; both show an image over a CD's size
// as a DVD-ROM.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "support/qemu_vm.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

#ifndef VOLUMINAR_CLI
#error "the build says where voluminar-cli is"
#endif

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDvdSizedImage = 800ull * 1024 * 1024;  // over 737,280,000 bytes

class CliOnQemuDrives : public testing::TestWithParam<std::tuple<VmDrive, bool>> {
 protected:
  void SetUp() override { VOLUMINAR_REQUIRE_VM(); }
};

TEST_P(CliOnQemuDrives, DevicesDiscEjectAndLoad) {
  const auto [drive, dvdSized] = GetParam();
  TempTree work;
  work.File("tree/readme.txt", "listed by voluminar-cli in the VM\n");
  const fs::path image = work.Path() / "disc.iso";
  const CommandResult made = RunCommand(
      {"xorriso", "-as", "mkisofs", "-quiet", "-V", "CLI_DRIVE", "-o", image.string(), (work.Path() / "tree").string()});
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  // A sparse tail makes the disc a DVD without writing its bytes.
  if (dvdSized) fs::resize_file(image, kDvdSizedImage);
  const uint64_t blocks = fs::file_size(image) / 2048;

  const fs::path cli = VOLUMINAR_CLI;
  const CommandResult run = RunInVm(
      drive, image, {cli},
      {"sh", "-c",
       "voluminar-cli devices && echo '--' && voluminar-cli disc /dev/sr0 && echo '--' && "
       "voluminar-cli eject 0 && voluminar-cli disc /dev/sr0; echo \"open $?\" && "
       "voluminar-cli load /dev/sr0 && voluminar-cli disc 0 | head -1"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();

  const bool atapi = drive == VmDrive::kIde || drive == VmDrive::kAhci;
  const std::string type = dvdSized ? "DVD-ROM" : "CD-ROM";
  const std::string expected =
      "0: QEMU QEMU " + std::string(atapi ? "DVD-ROM" : "CD-ROM") + " 2.5+\n" +
      "   at /dev/sr0\n" +
      "   writes nothing; fastest write " + (atapi ? "0x (0 kB/s)" : "16x (2816 kB/s)") + "\n" +
      "--\n" +
      "Disc type:   " + type + "\n" +
      "Blank:       no\n"
      "Free blocks: 0\n"
      "Tracks:      1\n"
      "  Track  1: start 0, mode 4 (data), length " + std::to_string(blocks) + "\n" +
      "--\n"
      "open 1\n"
      "Disc type:   " + type + "\n";
  EXPECT_EQ(run.out, expected) << run.err;
  EXPECT_NE(run.err.find("No disc in the drive"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    AtapiAndScsi, CliOnQemuDrives,
    testing::Values(std::tuple{VmDrive::kIde, false}, std::tuple{VmDrive::kIde, true},
                    std::tuple{VmDrive::kVirtioScsi, false}, std::tuple{VmDrive::kVirtioScsi, true},
                    std::tuple{VmDrive::kAhci, false}, std::tuple{VmDrive::kLsi, false}),
    [](const testing::TestParamInfo<std::tuple<VmDrive, bool>>& param) {
      std::string name = VmDriveName(std::get<0>(param.param)) + (std::get<1>(param.param) ? "_dvd" : "_cd");
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

}  // namespace
}  // namespace voluminar::test
