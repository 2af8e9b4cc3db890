#pragma once
// Runs a program inside a throw-away QEMU VM whose CD/DVD drive holds an image
// (tests/vm/run-in-vm.sh), so that the drive code meets drive emulations nobody here wrote.

#include <array>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace voluminar::test {

// How the VM's drive is attached: QEMU's ATAPI drive (ide-cd) on the PC's PIIX IDE or on the
// Q35's AHCI, or its SCSI drive (scsi-cd) on virtio-scsi or on the LSI 53c895a.
enum class VmDrive { kIde, kAhci, kVirtioScsi, kLsi };

inline constexpr std::array<VmDrive, 4> kEveryVmDrive{VmDrive::kIde, VmDrive::kAhci, VmDrive::kVirtioScsi,
                                                      VmDrive::kLsi};

// run-in-vm.sh's name for the kind: ide, ahci, virtio-scsi, lsi.
std::string VmDriveName(VmDrive drive);

// For GoogleTest's messages.
inline void PrintTo(VmDrive drive, std::ostream* out) { *out << VmDriveName(drive); }

// Boots the VM with image in its drive (/dev/sr0 and /dev/sg0 inside) and runs argv there as
// root. Each of copies lands in /host, the command's working folder and the first folder of its
// PATH; a dynamically linked program brings its libraries. exitCode is the command's, 124 when
// the VM had not finished after limit (stderr then says whether the command had started), 125
// when the VM gave no result (stderr says why).
CommandResult RunInVm(VmDrive drive, const std::filesystem::path& image,
                      const std::vector<std::filesystem::path>& copies, const std::vector<std::string>& argv,
                      std::chrono::seconds limit = std::chrono::seconds(120));

// As RunInVm, with the CD/DVD drive empty and floppy, a raw disk image of a floppy size
// (1.44 MB: 1,474,560 bytes), write-protected in the PC's floppy drive, /dev/fd0 inside. Not
// with kAhci: the Q35 has no floppy controller.
CommandResult RunInVmWithFloppy(VmDrive drive, const std::filesystem::path& floppy,
                                const std::vector<std::filesystem::path>& copies, const std::vector<std::string>& argv,
                                std::chrono::seconds limit = std::chrono::seconds(120));

// Why the VM cannot run here, empty when it can. Makes the VM's kernel and initramfs on first
// use (the kernel package is downloaded once into the build folder) and checks QEMU is there.
std::string VmUnavailableReason();

// True in CI (CI=true), where a VM that cannot be made is a failure, not a reason to skip.
bool VmRequired();

}  // namespace voluminar::test

// For a test's body or SetUp: skips with the reason when the VM cannot run here, fails in CI.
#define VOLUMINAR_REQUIRE_VM()                                                                   \
  do {                                                                                           \
    if (const std::string vmUnavailable = ::voluminar::test::VmUnavailableReason();              \
        !vmUnavailable.empty()) {                                                                \
      if (::voluminar::test::VmRequired()) FAIL() << vmUnavailable;                              \
      GTEST_SKIP() << vmUnavailable;                                                             \
    }                                                                                            \
  } while (false)
