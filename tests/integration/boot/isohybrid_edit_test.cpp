// An isohybrid image as distributions ship it (xorriso with syslinux's isohybrid MBR, a GPT
// and an EFI system partition on its UEFI boot image) edited with one file added: the MBR
// and GPT follow the new layout, and the image still boots as a CD and as a disk, under
// SeaBIOS and under OVMF. System areas a save cannot bring up to date make edit and convert
// exit with 3.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "integration/boot/hybrid_checks.h"
#include "integration/boot/qemu_boot.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIsohybridMbr = "/usr/lib/ISOLINUX/isohdpfx.bin";
constexpr const char* kIsolinux = "/usr/lib/ISOLINUX/isolinux.bin";
constexpr const char* kLdlinux = "/usr/lib/syslinux/modules/bios/ldlinux.c32";
// ISOLINUX prompts once it has read ldlinux.c32 from the file system; GRUB, our UEFI loader,
// prints the mark.
constexpr const char* kIsolinuxPrompt = "boot: ";
constexpr const char* kUefiMark = "VOLUMINAR-BOOT-MARK";
constexpr std::chrono::seconds kLimit{120};

// A standalone GRUB for the EFI image: it prints the mark on the serial port and stops.
constexpr const char* kGrubConfig =
    "serial --unit=0 --speed=115200\n"
    "terminal_output serial console\n"
    "echo VOLUMINAR-BOOT-MARK\n"
    "halt\n";

class IsohybridEdit : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"xorriso", "mkfs.fat", "mmd", "mcopy", "grub-mkstandalone", "sgdisk", "fdisk",
                             "qemu-system-x86_64"})
      if (FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    for (const char* needed : {kIsohybridMbr, kIsolinux, kLdlinux, "/usr/lib/grub/x86_64-efi", kOvmfCode, kOvmfVars})
      if (!fs::exists(needed)) GTEST_SKIP() << needed << " is not installed (scripts/install-deps.sh)";
    MakeImage();
  }

  fs::path Path(const std::string& name) const { return work_.Path() / name; }

  void Run(const std::vector<std::string>& argv) {
    const CommandResult result = RunCommand(argv);
    ASSERT_EQ(result.exitCode, 0) << result.Describe();
  }

  // xorriso -as mkisofs -isohybrid-mbr isohdpfx.bin -b isolinux/isolinux.bin ...
  // -eltorito-alt-boot -e efi.img -no-emul-boot -isohybrid-gpt-basdat
  void MakeImage() {
    work_.File("tree/readme.txt", "A hybrid image.\n");
    work_.File("tree/isolinux/isolinux.cfg", "SERIAL 0 115200\nPROMPT 1\nTIMEOUT 0\n");
    fs::copy_file(kIsolinux, Path("tree/isolinux/isolinux.bin"));
    fs::copy_file(kLdlinux, Path("tree/isolinux/ldlinux.c32"));
    const fs::path config = work_.File("embedded.cfg", kGrubConfig);
    const fs::path loader = Path("BOOTX64.EFI");
    Run({"grub-mkstandalone", "-O", "x86_64-efi", "-o", loader.string(), "--install-modules=normal configfile echo serial terminal halt",
         "--modules=serial terminal echo halt", "--locales=", "--fonts=", "--themes=",
         "boot/grub/grub.cfg=" + config.string()});
    const std::string efi = Path("tree/efi.img").string();
    Run({FindProgram("mkfs.fat"), "-C", efi, "1440"});
    Run({"mmd", "-i", efi, "::/EFI", "::/EFI/BOOT"});
    Run({"mcopy", "-i", efi, loader.string(), "::/EFI/BOOT/BOOTX64.EFI"});
    Run({"xorriso", "-as", "mkisofs", "-o", Path("hybrid.iso").string(), "-isohybrid-mbr", kIsohybridMbr, "-b",
         "isolinux/isolinux.bin", "-c", "boot.cat", "-no-emul-boot", "-boot-load-size", "4", "-boot-info-table",
         "-eltorito-alt-boot", "-e", "efi.img", "-no-emul-boot", "-isohybrid-gpt-basdat", Path("tree").string()});
  }

  void ExpectBoots(const fs::path& image) {
    if (!kQemuBoots) return;
    struct Way {
      const char* name;
      bool uefi;
      bool disk;
    };
    for (const Way& way : {Way{"BIOS as a CD", false, false}, Way{"BIOS as a disk", false, true},
                           Way{"UEFI as a CD", true, false}, Way{"UEFI as a disk", true, true}}) {
      const std::vector<std::string> machine = way.uefi ? OvmfMachine(Path("vars.fd")) : std::vector<std::string>{};
      const char* expected = way.uefi ? kUefiMark : kIsolinuxPrompt;
      const BootRun run = way.disk ? BootFromDisk(image, expected, kLimit, machine)
                                   : BootFromCd(image, expected, kLimit, machine);
      EXPECT_TRUE(run.seen) << image << " did not boot under " << way.name << "; the console showed:\n"
                            << run.console;
    }
  }

  TempTree work_;
};

TEST_F(IsohybridEdit, MbrAndGptFollowTheNewLayoutAndTheImageBootsEveryWay) {
  const fs::path original = Path("hybrid.iso");
  const fs::path edited = Path("edited.iso");
  work_.File("added/notes.txt", std::string(300000, 'n'));
  const CommandResult edit = RunCommand({VOLUMINAR_CLI, "edit", original.string(), "-o", edited.string(), "--add",
                                         Path("added/notes.txt").string()});
  ASSERT_EQ(edit.exitCode, 0) << edit.Describe();
  EXPECT_FALSE(Contains(edit.err, "system area")) << edit.Describe();

  ExpectSoundPartitionTables(original, edited);
  const uint64_t sectors = ImageSectors(edited);
  const uint64_t efi = ElToritoLba(edited, "UEFI") * 4;
  ASSERT_NE(efi, ElToritoLba(original, "UEFI") * 4) << "the layout should move the EFI image";
  const std::string area =
      Squeezed(RunCommand({"xorriso", "-indev", edited.string(), "-report_system_area", "plain"}).out);
  for (const std::string& line :
       {"MBR partition : 1 0x80 0x00 0 " + std::to_string(sectors) + "\n",
        "MBR partition : 2 0x00 0xef " + std::to_string(efi) + " 2880\n",
        "GPT lba range : 64 " + std::to_string(sectors - 64) + " " + std::to_string(sectors - 1) + "\n",
        "GPT start and size : 1 0 " + std::to_string(sectors - 64) + "\n",
        "GPT start and size : 2 " + std::to_string(efi) + " 2880\n"})
    EXPECT_TRUE(Contains(area, line)) << line << "\n" << area;
  ExpectBoots(edited);
}

// A system area of data that is no MBR or GPT is not kept: convert says so and exits with 3.
TEST_F(IsohybridEdit, ASystemAreaOfOtherDataIsNotKeptAndConvertExitsWithThree) {
  const fs::path area = work_.File("area.bin", std::string(32768, 'A'));
  Run({"xorriso", "-as", "mkisofs", "-o", Path("data.iso").string(), "-G", area.string(), Path("tree").string()});
  const CommandResult converted =
      RunCommand({VOLUMINAR_CLI, "convert", Path("data.iso").string(), Path("converted.iso").string(), "--udf"});
  EXPECT_EQ(converted.exitCode, 3) << converted.Describe();
  EXPECT_TRUE(Contains(converted.err, "system area (its first 16 blocks, which hold data) is not kept"))
      << converted.Describe();
  // A new BIOS boot image: the MBR code's pointer has nothing to follow.
  const fs::path loader = work_.File("loader.bin", std::string(3000, '\x90'));
  const CommandResult replaced = RunCommand({VOLUMINAR_CLI, "edit", Path("hybrid.iso").string(), "-o",
                                             Path("replaced.iso").string(), "--boot", loader.string(),
                                             "--no-emulation"});
  EXPECT_EQ(replaced.exitCode, 3) << replaced.Describe();
  EXPECT_TRUE(Contains(replaced.err, "pointer to the BIOS boot image")) << replaced.Describe();
  // With the hybrid image, a UDF bridge forces the rebuild, and nothing is lost.
  const CommandResult kept =
      RunCommand({VOLUMINAR_CLI, "convert", Path("hybrid.iso").string(), Path("udf.iso").string(), "--udf"});
  EXPECT_EQ(kept.exitCode, 0) << kept.Describe();
  ExpectSoundPartitionTables(Path("hybrid.iso"), Path("udf.iso"));
  // The backup GPT ends the image; UDF's closing anchor stays 256 blocks before its end.
  const CommandResult udf = RunCommand({"udfinfo", Path("udf.iso").string()});
  EXPECT_EQ(udf.exitCode, 0) << udf.Describe();
  EXPECT_FALSE(Contains(udf.err, "not found")) << udf.Describe();
}

}  // namespace
}  // namespace voluminar::test
