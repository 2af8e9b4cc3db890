// backup inside the VM on QEMU's own drives: the ATAPI one (PIIX IDE), whose raw READ CD sectors
// have a binary header and zero EDC and ECC, so that they are framed again, and the SCSI one
// (virtio-scsi), which has no READ CD, so that its raw sectors are framed from READ(10)'s data. Either way the .iso is
// the disc byte for byte, and the .bin of the cue sheet holds valid Mode 1 sectors that bchunk
// turns back into the same ISO. Everything is compared inside the VM: only verdicts come back.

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
#ifndef ECMA130_SECTOR_CHECK
#error "the build says where ecma130-sector-check is"
#endif

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

class BackupOnQemuDrives : public testing::TestWithParam<VmDrive> {
 protected:
  void SetUp() override { VOLUMINAR_REQUIRE_VM(); }
};

// Where bchunk is on this machine, empty when it is not installed.
std::string Bchunk() {
  const CommandResult found = RunCommand({"sh", "-c", "command -v bchunk"});
  if (found.exitCode != 0 || found.out.empty()) return {};
  return found.out.substr(0, found.out.find('\n'));
}

std::string RandomBytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

TEST_P(BackupOnQemuDrives, IsoAndCueBinHoldTheDisc) {
  const std::string bchunk = Bchunk();
  if (bchunk.empty()) {
    if (VmRequired()) FAIL() << "bchunk is not installed (scripts/install-deps.sh)";
    GTEST_SKIP() << "bchunk is not installed (scripts/install-deps.sh)";
  }
  TempTree work;
  // Files of no whole number of blocks, over 2 MB of data in all: a disc of a thousand sectors.
  std::mt19937 random(2352);
  work.File("tree/first.bin", RandomBytes(random, 900001));
  work.File("tree/data/second.bin", RandomBytes(random, 1234567));
  work.File("tree/data/notes.txt", "backed up inside the VM\n");
  const fs::path tree = work.Path() / "tree";
  // The image goes in as the disc and as a file, so that the comparison happens inside the VM.
  const fs::path image = work.Path() / "expected.iso";
  XorrisoMkisofs({"-V", "BACKUP_VM"}, tree, image);
  const uint64_t blocks = fs::file_size(image) / 2048;

  const CommandResult run = RunInVm(
      GetParam(), image, {fs::path(VOLUMINAR_CLI), fs::path(ECMA130_SECTOR_CHECK), fs::path(bchunk), image},
      {"sh", "-c",
       "set -e; voluminar-cli backup /dev/sr0 -o disc.iso; cmp disc.iso expected.iso; echo 'iso: same'; "
       "voluminar-cli backup /dev/sr0 -o disc.cue; cat disc.cue; wc -c <disc.bin; ecma130-sector-check disc.bin; "
       "bchunk disc.bin disc.cue track >/dev/null; cmp track01.iso expected.iso; echo 'bchunk: same'"},
      std::chrono::seconds(600));
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.out, "iso: same\n"
                     "FILE \"disc.bin\" BINARY\r\n"
                     "REM SESSION 01\r\n"
                     "   TRACK 01 MODE1/2352\r\n"
                     "      INDEX 01 00:00:00\r\n" +
                         std::to_string(blocks * 2352) + "\n" + std::to_string(blocks) +
                         " Mode 1 sectors valid\n"
                         "bchunk: same\n")
      << run.err;
}

INSTANTIATE_TEST_SUITE_P(AtapiAndScsi, BackupOnQemuDrives, testing::Values(VmDrive::kIde, VmDrive::kVirtioScsi),
                         [](const testing::TestParamInfo<VmDrive>& param) {
                           std::string name = VmDriveName(param.param);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace voluminar::test
