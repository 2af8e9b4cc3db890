// The MMC commands through SG_IO against QEMU's own drives: the ATAPI drive on PIIX IDE (which
// stalls on odd transfer lengths) and the SCSI drive on virtio-scsi (which fails some commands
// at the transport). The probe runs inside the VM as a disabled test of this same program and
// prints what it found; the test outside compares that with the image it put in the drive.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "core/drive/byte_order.h"
#include "core/drive/mmc_commands.h"
#include "core/drive/sg_transport.h"
#include "core/platform/interaction.h"
#include "support/qemu_vm.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDvdSizedImage = 800ull * 1024 * 1024;  // over a CD's size: QEMU shows a DVD-ROM
constexpr uint32_t kBlocks = static_cast<uint32_t>(kDvdSizedImage / 2048);

// Prints every box, so the test outside sees any message a command showed.
class PrintingInteraction final : public Interaction {
 public:
  void Error(const std::string& text) override { std::cout << "probe: box=" << text << "\n"; }
  void Warning(const std::string& text) override { Error(text); }
  void Information(const std::string& text) override { Error(text); }
  Answer AskYesNo(const std::string&) override { return Answer::No; }
  Answer AskYesNoCancel(const std::string&) override { return Answer::Cancel; }
  int SelectTrack(const std::vector<TrackChoice>&) override { return -1; }
  void Progress(int) override {}
  void ProgressText(const std::string&) override {}
  void ProcessEvents() override {}
};

std::string Hex(uint8_t byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", byte);
  return text;
}

// One finding, and for the reader of a failure the outcome of the last command behind it.
void Print(const MmcContext& ctx, const std::string& key, const std::string& value) {
  const ScsiOutcome& o = ctx.last;
  std::cout << "probe: " << key << "=" << value << "\n"
            << "  (last command: delivered " << o.delivered << ", error " << o.systemError << ", status "
            << int(o.status) << ", moved " << o.transferred << ", sense " << Hex(o.sense[0]) << " "
            << Hex(o.SenseKey()) << "/" << Hex(o.Asc()) << "/" << Hex(o.Ascq()) << ")\n";
}

// Runs inside the VM only (the test outside asks for it by name).
TEST(InsideTheVm, DISABLED_ProbeDrive) {
  PrintingInteraction interaction;
  SgTransport transport(interaction, nullptr);
  MmcContext ctx{transport, interaction};

  TDeviceList list;
  Print(ctx, "writers", std::to_string(transport.ListDrives(list, true)));
  ASSERT_TRUE(transport.ListDrives(list, false));
  Print(ctx, "drives", std::to_string(list.Count));
  const TDeviceEntry& drive = list.Entries[0];
  Print(ctx, "device", drive.DevicePath);
  Print(ctx, "name", DeviceDisplayName(drive));
  Print(ctx, "caps", Hex(drive.WriteCaps) + " " + std::to_string(drive.MaxWriteSpeed));

  Print(ctx, "ready", std::to_string(TestUnitReady(ctx, drive)));
  Print(ctx, "profile", std::to_string(GetProfile(ctx, drive)));

  uint32_t lastLba = 0, blockLength = 0;
  const bool capacity = CDROMCapacity(ctx, drive, lastLba, blockLength);
  Print(ctx, "capacity", std::to_string(capacity) + " " + std::to_string(lastLba) + " " + std::to_string(blockLength));

  std::vector<uint8_t> toc(kTocLength);
  std::string tocText = std::to_string(ReadTOC(ctx, drive, toc, 0));
  tocText += " " + std::to_string(toc[2]) + " " + std::to_string(toc[3]);
  const std::size_t tocEnd = std::min<std::size_t>(toc.size(), 2u + ReadBigEndian16(toc.data()));
  for (std::size_t at = 4; at + 8 <= tocEnd; at += 8)
    if (toc[at + 2] == 0xAA)
      tocText += " lead-out " + std::to_string(toc[at + 5]) + ":" + std::to_string(toc[at + 6]) + ":" +
                 std::to_string(toc[at + 7]);
  Print(ctx, "toc", tocText);

  // Each command runs before its outcome is printed (the operands of + have no order).
  std::array<uint8_t, kDiscInformationLength> info{};
  const bool discInfo = ReadDiscInformation(ctx, drive, info);
  Print(ctx, "discinfo", std::to_string(discInfo) + " " + Hex(info[2]));

  std::array<uint8_t, kTrackInformationLength> track{};
  const bool trackCall = ReadTrackInformation(ctx, drive, 1, track);
  Print(ctx, "trackinfo", std::to_string(trackCall) + " " + Hex(ctx.last.SenseKey()) + " " + Hex(ctx.last.Asc()));

  // 21 bytes asked as 22: the ATAPI drive on PIIX never completes an odd length.
  std::array<uint8_t, kDvdStructureLength> structure{};
  const bool dvd = ReadDvdStructure(ctx, drive, structure);
  Print(ctx, "dvd", std::to_string(dvd) + " " + Hex(ctx.last.SenseKey()) + " " + Hex(structure[4]));

  std::array<uint8_t, kModePage2ALength> page{};
  const bool modeSense = ModeSense2A(ctx, drive, page);
  Print(ctx, "modesense", std::to_string(modeSense) + " " + std::to_string(ModePageOffset(page, 0x2A, 20)));

  TDeviceEntry reader = drive;
  DeviceHandle handle = transport.OpenDevice(reader);
  ASSERT_TRUE(handle);
  reader.Handle = handle.Value();
  std::vector<uint8_t> sectors(2 * 2048);
  const bool read = Read10(ctx, reader, sectors, 16, 2);
  std::string volume(reinterpret_cast<const char*>(&sectors[40]), 32);
  volume.erase(volume.find_last_not_of(' ') + 1);
  Print(ctx, "pvd", std::to_string(read) + " " + std::string(reinterpret_cast<const char*>(&sectors[1]), 5) + " " +
                   volume + " " + std::to_string(sectors[2048]));
  std::vector<uint8_t> beyond(2048);
  const bool readBeyond = Read10(ctx, reader, beyond, kBlocks + 10, 1);
  Print(ctx, "beyond", std::to_string(readBeyond) + " " + Hex(ctx.last.SenseKey()));

  const bool locked = Lock_Unlock(ctx, drive, true);
  const bool unlocked = Lock_Unlock(ctx, drive, false);
  Print(ctx, "lock", std::to_string(locked) + std::to_string(unlocked));
}

class QemuDrives : public testing::TestWithParam<VmDrive> {
 protected:
  void SetUp() override { VOLUMINAR_REQUIRE_VM(); }
};

TEST_P(QemuDrives, AnswerTheCommandsThroughSgIo) {
  TempTree work;
  work.File("tree/readme.txt", "read through SG_IO\n");
  const fs::path image = work.Path() / "disc.iso";
  const CommandResult made = RunCommand(
      {"xorriso", "-as", "mkisofs", "-quiet", "-V", "VM_PROBE", "-o", image.string(), (work.Path() / "tree").string()});
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  fs::resize_file(image, kDvdSizedImage);

  const fs::path self = fs::read_symlink("/proc/self/exe");
  const CommandResult run =
      RunInVm(GetParam(), image, {self},
              {self.filename().string(), "--gtest_also_run_disabled_tests",
               "--gtest_filter=InsideTheVm.DISABLED_ProbeDrive"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();

  SCOPED_TRACE(run.out);
  std::map<std::string, std::string> found;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("probe: ", 0) != 0) continue;
    const std::size_t equals = line.find('=');
    found[line.substr(7, equals - 7)] += line.substr(equals + 1);
  }
  const bool atapi = GetParam() == VmDrive::kIde;
  const uint32_t leadOut = kBlocks + 150;
  EXPECT_EQ(found["box"], "");
  EXPECT_EQ(found["writers"], "0");  // neither drive writes
  EXPECT_EQ(found["drives"], "1");
  EXPECT_EQ(found["device"], "/dev/sr0");
  EXPECT_EQ(found["name"], atapi ? "QEMU QEMU DVD-ROM 2.5+" : "QEMU QEMU CD-ROM 2.5+");
  EXPECT_EQ(found["caps"], atapi ? "00 0" : "00 2816");
  EXPECT_EQ(found["ready"], "1");
  EXPECT_EQ(found["profile"], "9");  // DVD-ROM
  EXPECT_EQ(found["capacity"], "1 " + std::to_string(kBlocks - 1) + " 2048");
  EXPECT_EQ(found["toc"], "1 1 1 lead-out " + std::to_string(leadOut / 4500) + ":" +
                              std::to_string(leadOut / 75 % 60) + ":" + std::to_string(leadOut % 75));
  EXPECT_EQ(found["discinfo"], "1 0e");
  // Refused by both (5/20/00), which the pass-through still counts as a call that went through.
  EXPECT_EQ(found["trackinfo"], "1 05 20");
  EXPECT_EQ(found["dvd"], "1 00 01");
  EXPECT_EQ(found["modesense"], "1 8");
  EXPECT_EQ(found["pvd"], "1 CD001 VM_PROBE 255");  // the next block is the set terminator
  EXPECT_EQ(found["beyond"], "0 05");
  EXPECT_EQ(found["lock"], "11");
}

INSTANTIATE_TEST_SUITE_P(AtapiAndScsi, QemuDrives, testing::Values(VmDrive::kIde, VmDrive::kVirtioScsi),
                         [](const testing::TestParamInfo<VmDrive>& drive) {
                           std::string name = VmDriveName(drive.param);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace voluminar::test
