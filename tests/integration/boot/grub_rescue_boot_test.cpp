// A GRUB rescue image, as grub-mkrescue makes it (BIOS and UEFI entries, Rock Ridge names,
// a hybrid MBR/GPT in the system area): opened, a file added, saved, and booted in QEMU with
// SeaBIOS and with OVMF as the original boots.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "integration/boot/hybrid_checks.h"
#include "integration/boot/qemu_boot.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMark = "VOLUMINAR-BOOT-MARK";
// GRUB reads its modules from the disc one by one; under UEFI on a busy machine that takes
// a while.
constexpr std::chrono::seconds kUefiLimit{300};
constexpr std::chrono::seconds kBiosLimit{120};

// Without a timeout GRUB would wait at its menu; the serial lines are what QEMU shows.
constexpr const char* kGrubConfig =
    "set timeout=0\n"
    "serial --unit=0 --speed=115200\n"
    "terminal_input serial console\n"
    "terminal_output serial console\n"
    "echo VOLUMINAR-BOOT-MARK\n"
    "halt\n";

enum class Firmware { Bios, Uefi };
enum class Medium { Cd, Disk };

class GrubRescueBoot : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"grub-mkrescue", "xorriso", "mformat", "qemu-system-x86_64"})
      if (FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    for (const char* needed : {"/usr/lib/grub/i386-pc", "/usr/lib/grub/x86_64-efi", kOvmfCode, kOvmfVars})
      if (!fs::exists(needed)) GTEST_SKIP() << needed << " is not installed (scripts/install-deps.sh)";
    work_.File("tree/boot/grub/grub.cfg", kGrubConfig);
    work_.File("tree/readme.txt", "A rescue image.\n");
    const CommandResult made =
        RunCommand({"grub-mkrescue", "-o", Path("rescue.iso").string(), Path("tree").string()});
    ASSERT_EQ(made.exitCode, 0) << made.Describe();
  }

  fs::path Path(const std::string& name) const { return work_.Path() / name; }

  void ExpectBoots(const fs::path& image, Firmware firmware, Medium medium = Medium::Cd) {
    if (!kQemuBoots) return;
    std::vector<std::string> machine;
    if (firmware == Firmware::Uefi) machine = OvmfMachine(Path("vars-" + image.filename().string() + ".fd"));
    const std::string name = std::string(firmware == Firmware::Uefi ? "UEFI" : "BIOS") +
                             (medium == Medium::Disk ? " as a disk" : " as a CD");
    const std::chrono::seconds limit = firmware == Firmware::Uefi ? kUefiLimit : kBiosLimit;
    const BootRun run = medium == Medium::Disk ? BootFromDisk(image, kMark, limit, machine)
                                               : BootFromCd(image, kMark, limit, machine);
    EXPECT_TRUE(run.seen) << image << " did not boot under " << name << " to \"" << kMark
                          << "\"; the console showed:\n"
                          << run.console;
    if (run.seen) std::cout << "[ booted   ] " << image.filename().string() << " under " << name << "\n";
  }

  // Both entries, as xorriso reads the catalog.
  static void ExpectBothEntries(const fs::path& image) {
    const CommandResult report = RunCommand({"xorriso", "-indev", image.string(), "-report_el_torito", "plain"});
    const std::string entries = Squeezed(report.out);
    EXPECT_TRUE(Contains(entries, "El Torito boot img : 1 BIOS y none")) << report.Describe();
    EXPECT_TRUE(Contains(entries, "El Torito boot img : 2 UEFI y none")) << report.Describe();
  }

  TempTree work_;
};

TEST_F(GrubRescueBoot, InfoListsEveryEntryAndTheSystemArea) {
  const CommandResult info = RunCommand({VOLUMINAR_CLI, "info", Path("rescue.iso").string()});
  ASSERT_EQ(info.exitCode, 0) << info.Describe();
  for (const char* line : {"System area:     GPT\n", "  Platform:      0 (80x86)\n",
                           "  Image file:    /boot/grub/i386-pc/eltorito.img\n", "Boot entry 2:    ",
                           "  Platform:      239 (UEFI)\n", "  Image file:    /efi.img\n"})
    EXPECT_TRUE(Contains(info.out, line)) << line << "\n" << info.Describe();
}

TEST_F(GrubRescueBoot, BootsUnderBiosAndUefiOnceOpenedChangedAndSaved) {
  ExpectBothEntries(Path("rescue.iso"));
  {
    ScriptedInteraction interaction;
    TCindervale project(interaction);
    ASSERT_TRUE(project.OpenImage(Path("rescue.iso").string()));
    ASSERT_EQ(project.FKind, kKindBootableData);
    ASSERT_EQ(project.FSourceMoreBoot.size(), 1u);
    const fs::path added = work_.File("added/notes.txt", "added after opening\n");
    FileInfo info;
    ASSERT_TRUE(TCindervale::GetFileInfo(added.string(), info));
    project.AddFromDisk(project.Root(), added.string(), info.time, info.size, false);
    ASSERT_TRUE(project.SaveImage(Path("saved.iso").string()));
    // The MBR and GPT are kept; the HFS+ volume for Macs, its partitions and its Apple map
    // are not, and the person is told so, once.
    ASSERT_EQ(interaction.boxes.size(), 1u);
    EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Warning);
    EXPECT_TRUE(Contains(interaction.boxes[0].text, "\"HFSPLUS\"")) << interaction.boxes[0].text;
    EXPECT_TRUE(Contains(interaction.boxes[0].text, "Apple partition map")) << interaction.boxes[0].text;
  }
  ExpectBothEntries(Path("saved.iso"));
  const CommandResult listed = RunCommand({"xorriso", "-indev", Path("saved.iso").string(), "-find", "/", "-exec", "lsdl"});
  EXPECT_TRUE(Contains(listed.out, "'/notes.txt'")) << listed.Describe();

  ExpectBoots(Path("rescue.iso"), Firmware::Bios);
  ExpectBoots(Path("saved.iso"), Firmware::Bios);
  ExpectBoots(Path("saved.iso"), Firmware::Bios, Medium::Disk);
  ExpectBoots(Path("rescue.iso"), Firmware::Uefi);
  ExpectBoots(Path("saved.iso"), Firmware::Uefi);
  ExpectBoots(Path("saved.iso"), Firmware::Uefi, Medium::Disk);
}

// The Apple map and the HFS+ partition cannot follow a rebuild (--udf asks for one): a script
// learns so from the exit status; the EFI partition and the protective MBR follow the new layout.
TEST_F(GrubRescueBoot, ConvertSaysWhatOfTheSystemAreaIsLostAndExitsWithThree) {
  const CommandResult converted =
      RunCommand({VOLUMINAR_CLI, "convert", Path("rescue.iso").string(), Path("converted.iso").string(), "--udf"});
  ASSERT_EQ(converted.exitCode, 3) << converted.Describe();
  EXPECT_TRUE(Contains(converted.err, "cannot be brought up to date for the new layout")) << converted.Describe();
  EXPECT_TRUE(Contains(converted.err, "\"HFSPLUS\"")) << converted.Describe();
  ExpectBothEntries(Path("converted.iso"));
  ExpectSoundPartitionTables(Path("rescue.iso"), Path("converted.iso"));
  const std::string area = Squeezed(
      RunCommand({"xorriso", "-indev", Path("converted.iso").string(), "-report_system_area", "plain"}).out);
  const uint64_t efi = ElToritoLba(Path("converted.iso"), "UEFI") * 4;
  EXPECT_TRUE(Contains(area, "GPT start and size : 2 " + std::to_string(efi) + " 5760\n")) << area;
  EXPECT_TRUE(Contains(area, "MBR partition : 1 0x00 0xee 1 " + std::to_string(ImageSectors(Path("converted.iso")) - 1)))
      << area;
  ExpectBoots(Path("converted.iso"), Firmware::Bios);
}

// make --efi-boot: the UEFI entry beside the BIOS one, as other tools read the catalog.
TEST(MakeEfiBoot, AddsAUefiEntryOfAFatImage) {
  for (const char* tool : {"xorriso", "mkfs.fat"})
    if (FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
  TempTree work;
  work.File("src/readme.txt", "UEFI too.\n");
  const fs::path bios = work.File("bios.bin", std::string(3000, '\x90'));
  const fs::path efi = work.Path() / "efi.img";
  const CommandResult fat = RunCommand({FindProgram("mkfs.fat"), "-C", efi.string(), "1440"});
  ASSERT_EQ(fat.exitCode, 0) << fat.Describe();

  const fs::path both = work.Path() / "both.iso";
  const CommandResult made = RunCommand({VOLUMINAR_CLI, "make", "-o", both.string(), "--boot", bios.string(),
                                         "--efi-boot", efi.string(), (work.Path() / "src").string() + "/"});
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  const CommandResult report = RunCommand({"xorriso", "-indev", both.string(), "-report_el_torito", "plain"});
  const std::string entries = Squeezed(report.out);
  EXPECT_TRUE(Contains(entries, "El Torito boot img : 1 BIOS y none 0x0000 0x06 6 21\n")) << report.Describe();
  EXPECT_TRUE(Contains(entries, "El Torito boot img : 2 UEFI y none 0x0000 0x00 2880 23\n")) << report.Describe();

  // A file that is no FAT volume would never start under UEFI.
  const fs::path refused = work.Path() / "refused.iso";
  const CommandResult wrong = RunCommand({VOLUMINAR_CLI, "make", "-o", refused.string(), "--efi-boot",
                                          bios.string(), (work.Path() / "src").string() + "/"});
  EXPECT_EQ(wrong.exitCode, 1) << wrong.Describe();
  EXPECT_TRUE(Contains(wrong.err, "holds no FAT file system")) << wrong.Describe();
  EXPECT_FALSE(fs::exists(refused));
}

}  // namespace
}  // namespace voluminar::test
