// Bootable images as other people's tools read them, and as a PC boots them: the catalog
// through xorriso, isoinfo and dumpet, the boot itself in QEMU, before and after the image
// is opened, changed and saved again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/both_endian.h"
#include "core/model/cindervale.h"
#include "integration/boot/qemu_boot.h"
#include "integration/boot/serial_boot_code.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFloppyLine = "VOLUMINAR BOOT OK";
// ISOLINUX prints this once it has loaded the rest of itself and read its configuration
// from the image's tree.
constexpr const char* kIsolinuxLine = "Loading voluminar-ok";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class BootCheck : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"xorriso", "isoinfo", "dumpet", "mkfs.fat", "qemu-system-x86_64"})
      if (FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    work_.File("src/readme.txt", "A bootable image.\n");
  }

  fs::path Path(const std::string& name) const { return work_.Path() / name; }

  // mkfs.fat's FAT floppy or disk image of kilobytes, its boot sector printing kFloppyLine.
  fs::path FatImage(const std::string& name, const std::string& kilobytes, const std::string& fatBits) {
    const fs::path image = Path(name);
    const CommandResult made = RunCommand({FindProgram("mkfs.fat"), "-F", fatBits, "-C", image.string(), kilobytes});
    EXPECT_EQ(made.exitCode, 0) << made.Describe();
    std::string bytes = ReadAll(image);
    bytes.replace(0, 512, WithSerialLineCode(bytes.substr(0, 512), kFloppyLine));
    WriteAll(image, bytes);
    return image;
  }

  CommandResult Make(const fs::path& output, const fs::path& bootImage) {
    return RunCommand({VOLUMINAR_CLI, "make", "-o", output.string(), "--boot", bootImage.string(),
                       Path("src").string() + "/"});
  }

  // Opens image with the engine, adds a file, saves it as output.
  void OpenAddSave(const fs::path& image, const std::string& added, const fs::path& output) {
    ScriptedInteraction interaction;
    TCindervale project(interaction);
    ASSERT_TRUE(project.OpenImage(image.string()));
    ASSERT_EQ(project.FKind, kKindBootableData);
    const fs::path file = work_.File("added/" + added, "added after opening\n");
    FileInfo info;
    ASSERT_TRUE(TCindervale::GetFileInfo(file.string(), info));
    project.AddFromDisk(project.Root(), file.string(), info.time, info.size, false);
    ASSERT_TRUE(project.SaveImage(output.string()));
    EXPECT_TRUE(interaction.boxes.empty()) << interaction.boxes.front().text;
    const CommandResult listed = RunCommand({"xorriso", "-indev", output.string(), "-find", "/", "-exec", "lsdl"});
    EXPECT_TRUE(Contains(listed.out, "'/" + added + "'")) << listed.Describe();
  }

  static void ExpectBoots(const fs::path& image, const std::string& line) {
    if (!kQemuBoots) return;
    const BootRun run = BootFromCd(image, line);
    EXPECT_TRUE(run.seen) << image << " did not boot to \"" << line << "\"; the console showed:\n" << run.console;
    if (run.seen) std::cout << "[ booted   ] " << image.filename().string() << ": " << line << "\n";
  }

  TempTree work_;
};

struct CatalogCase {
  const char* label;
  const char* kilobytes;   // of a FAT image; nullptr: 2,048 bytes of no file system
  const char* fatBits;
  const char* xorrisoLine;  // El Torito boot img: emulation, load segment, system type, load size, LBA
  const char* xorrisoBlocks;
  const char* isoinfoMedia;
  const char* dumpetMedia;
  const char* loadSectors;
  const char* infoMedia;  // voluminar-cli info, opening the image again
  const char* infoSize;
};

void PrintTo(const CatalogCase& c, std::ostream* out) { *out << c.label; }

class CatalogReadBack : public BootCheck, public testing::WithParamInterface<CatalogCase> {};

TEST_P(CatalogReadBack, OtherToolsReadTheCatalogAsWritten) {
  const CatalogCase& c = GetParam();
  fs::path boot = Path("boot.bin");
  if (c.kilobytes) boot = FatImage("boot.img", c.kilobytes, c.fatBits);
  else WriteAll(boot, std::string(2048, '\x90'));
  const CommandResult made = Make(Path("boot.iso"), boot);
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  const std::string image = Path("boot.iso").string();

  const CommandResult xorriso = RunCommand({"xorriso", "-indev", image, "-report_el_torito", "plain"});
  const std::string report = Squeezed(xorriso.out);
  EXPECT_TRUE(Contains(report, "El Torito catalog : 20 1\n")) << xorriso.Describe();
  EXPECT_TRUE(Contains(report, std::string("El Torito boot img : 1 BIOS y ") + c.xorrisoLine + "\n"))
      << xorriso.Describe();
  EXPECT_TRUE(Contains(report, std::string("El Torito img blks : 1 ") + c.xorrisoBlocks + "\n")) << xorriso.Describe();

  const CommandResult isoinfo = RunCommand({"isoinfo", "-d", "-i", image});
  for (const std::string& line : {std::string("El Torito VD version 1 found, boot catalog is in sector 20"),
                                 std::string("Arch 0 (x86)"), std::string("ID 'Voluminar Boot Record'"),
                                 std::string("Key 55 AA"), std::string("Bootid 88 (bootable)"),
                                 std::string(c.isoinfoMedia), std::string("Sys type 6"),
                                 std::string("Nsect ") + c.loadSectors, std::string("Bootoff 15 21")})
    EXPECT_TRUE(Contains(isoinfo.out, line)) << line << "\n" << isoinfo.Describe();

  // dumpet refuses a catalog whose validation checksum is wrong.
  const CommandResult dumpet = RunCommand({"dumpet", "-i", image});
  ASSERT_EQ(dumpet.exitCode, 0) << dumpet.Describe();
  for (const std::string& line :
       {std::string("PlatformId: 0x00 (80x86)"), std::string("ID: \"Voluminar Boot Record\""),
        std::string("Key bytes: 0x55aa"), std::string("Entry is bootable"),
        std::string("Boot Media emulation type: ") + c.dumpetMedia, std::string("System type: 6 (0x06)"),
        std::string("Load Sectors: ") + c.loadSectors, std::string("Load LBA: 21 (0x00000015)")})
    EXPECT_TRUE(Contains(dumpet.out, line)) << line << "\n" << dumpet.Describe();

  const CommandResult info = RunCommand({VOLUMINAR_CLI, "info", image});
  for (const std::string& line :
       {std::string("Boot:            El Torito, catalog in block 20"), std::string("  Platform:      0 (80x86)"),
        std::string("  Media type:    ") + c.infoMedia, std::string("  Load RBA:      21"),
        std::string("  Sector count:  ") + c.loadSectors, std::string("  Image size:    ") + c.infoSize + " bytes"})
    EXPECT_TRUE(Contains(info.out, line + "\n")) << line << "\n" << info.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Images, CatalogReadBack,
    testing::Values(CatalogCase{"Floppy", "1440", "12", "fd1.4 0x0000 0x06 1 21", "720",
                                "Boot media 2 (1.44MB Floppy)", "1.44MB floppy diskette emulation", "1",
                                "2 (1.44 MB floppy)", "1474560"},
                    CatalogCase{"HardDisk", "16384", "16", "hd 0x0000 0x06 1 21", "8192",
                                "Boot media 4 (Hard Disk Emulation)", "hard disk emulation", "1", "4 (hard disk)",
                                "512"},
                    CatalogCase{"NoEmulation", nullptr, nullptr, "none 0x0000 0x06 4 21", "1",
                                "Boot media 0 (No Emulation Boot)", "no emulation", "4", "0 (no emulation)",
                                "2048"}),
    [](const testing::TestParamInfo<CatalogCase>& tested) { return std::string(tested.param.label); });

TEST_F(BootCheck, MakeStopsWhenTheBootImageCannotBeRead) {
  const CommandResult made = Make(Path("boot.iso"), Path("missing.img"));
  EXPECT_EQ(made.exitCode, 1) << made.Describe();
  EXPECT_TRUE(Contains(made.err, Path("missing.img").string() + ": No such file or directory")) << made.Describe();
  EXPECT_TRUE(Contains(made.err, "no image was written")) << made.Describe();
  EXPECT_FALSE(fs::exists(Path("boot.iso")));
}

TEST_F(BootCheck, FloppyBootsAndStillBootsOnceOpenedChangedAndSaved) {
  const CommandResult made = Make(Path("floppy.iso"), FatImage("floppy.img", "1440", "12"));
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  ExpectBoots(Path("floppy.iso"), kFloppyLine);

  OpenAddSave(Path("floppy.iso"), "later.txt", Path("resaved.iso"));
  ExpectBoots(Path("resaved.iso"), kFloppyLine);

  // With UDF the boot blocks move behind the UDF area.
  const CommandResult withUdf = RunCommand({VOLUMINAR_CLI, "make", "-o", Path("udf.iso").string(), "--udf", "--boot",
                                            Path("floppy.img").string(), Path("src").string() + "/"});
  ASSERT_EQ(withUdf.exitCode, 0) << withUdf.Describe();
  ExpectBoots(Path("udf.iso"), kFloppyLine);

  // A boot image survives the way to raw sectors and back; the firmware reads 2048-byte blocks.
  const CommandResult converted = RunCommand({VOLUMINAR_CLI, "convert", Path("resaved.iso").string(),
                                              Path("converted.cue").string()});
  ASSERT_EQ(converted.exitCode, 0) << converted.Describe();
  const CommandResult back =
      RunCommand({VOLUMINAR_CLI, "convert", Path("converted.cue").string(), Path("back.iso").string()});
  ASSERT_EQ(back.exitCode, 0) << back.Describe();
  ExpectBoots(Path("back.iso"), kFloppyLine);
}

// The block where xorriso finds the file at path of image's tree.
std::string XorrisoFileLba(const fs::path& image, const std::string& path) {
  const CommandResult found = RunCommand({"xorriso", "-indev", image.string(), "-find", path, "-exec", "report_lba"});
  const std::string line = Squeezed(found.out);
  const std::size_t at = line.find("File data lba: 0 , ");
  if (at == std::string::npos) return "(" + path + " not found: " + found.Describe() + ")";
  const std::size_t from = at + std::string("File data lba: 0 , ").size();
  return line.substr(from, line.find(' ', from) - from);
}

// xorriso's boot entry lines for image. Where carried is true, only what an editor carries
// over: an entry's block moves with the tree, and xorriso's own no-emulation entries always
// say system type 0.
std::string XorrisoBootEntries(const fs::path& image, bool carried = false) {
  const CommandResult report = RunCommand({"xorriso", "-indev", image.string(), "-report_el_torito", "plain"});
  std::string entries;
  std::istringstream lines(Squeezed(report.out));
  for (std::string line; std::getline(lines, line);) {
    const bool entry = line.rfind("El Torito boot img : ", 0) == 0;
    if (!entry && line.rfind("El Torito img path : ", 0) != 0) continue;
    if (entry && carried) {
      // N Pltf B Emul Ld_seg Hdpt Ldsiz LBA
      std::istringstream fields(line.substr(std::string("El Torito boot img : ").size()));
      std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
      if (field.size() == 8) line = "El Torito boot img : " + field[0] + " " + field[1] + " " + field[2] + " " +
                                    field[3] + " " + field[4] + " " + field[6];
    }
    entries += line + "\n";
  }
  return entries;
}

class IsolinuxBootCheck : public BootCheck {
 protected:
  void SetUp() override {
    BootCheck::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists(kIsolinux) || !fs::exists(kLdlinux)) GTEST_SKIP() << "isolinux and syslinux-common are not installed";
    const fs::path folder = Path("cd/isolinux");
    fs::create_directories(folder);
    fs::copy_file(kIsolinux, folder / "isolinux.bin");
    fs::copy_file(kLdlinux, folder / "ldlinux.c32");
    // No kernel of that name: ISOLINUX says it is loading it, on the serial port.
    WriteAll(folder / "isolinux.cfg", "SERIAL 0 115200\nDEFAULT voluminar-ok\nPROMPT 0\n");
  }

  // Our image of cd/ with Rock Ridge, booting bootImage.
  CommandResult MakeFromCd(const fs::path& output, const fs::path& bootImage) {
    return RunCommand({VOLUMINAR_CLI, "make", "-R", "-o", output.string(), "--boot", bootImage.string(),
                       Path("cd").string() + "/"});
  }

  // What isoinfo extracts as /isolinux/isolinux.bin through the Joliet names.
  static std::string ExtractedLoader(const fs::path& image) {
    return RunCommand({"isoinfo", "-J", "-i", image.string(), "-x", "/isolinux/isolinux.bin"}).out;
  }

  inline static const fs::path kIsolinux = "/usr/lib/ISOLINUX/isolinux.bin";
  inline static const fs::path kLdlinux = "/usr/lib/syslinux/modules/bios/ldlinux.c32";
};

TEST_F(IsolinuxBootCheck, IsolinuxStillBootsOnceOpenedChangedAndSaved) {
  const CommandResult made =
      RunCommand({"xorriso", "-as", "mkisofs", "-o", Path("isolinux.iso").string(), "-b", "isolinux/isolinux.bin",
                  "-c", "isolinux/boot.cat", "-no-emul-boot", "-boot-load-size", "4", "-boot-info-table", "-J",
                  Path("cd").string()});
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  ExpectBoots(Path("isolinux.iso"), kIsolinuxLine);
  // The boot image is isolinux.bin of the tree, though the BIOS is told to load 4 sectors.
  const CommandResult info = RunCommand({VOLUMINAR_CLI, "info", Path("isolinux.iso").string()});
  EXPECT_TRUE(Contains(info.out, "  Sector count:  4\n")) << info.Describe();
  EXPECT_TRUE(Contains(info.out, "  Image size:    " + std::to_string(fs::file_size(kIsolinux)) + " bytes\n"))
      << info.Describe();

  OpenAddSave(Path("isolinux.iso"), "first.txt", Path("saved.iso"));
  // The entry says what xorriso's did (4 sectors, system type 0), points at isolinux.bin of
  // the tree still, and the boot information table names the loader's new block.
  const std::string lba = XorrisoFileLba(Path("saved.iso"), "/isolinux/isolinux.bin");
  EXPECT_EQ(XorrisoBootEntries(Path("saved.iso")),
            "El Torito boot img : 1 BIOS y none 0x0000 0x00 4 " + lba + "\nEl Torito img path : 1 /isolinux/isolinux.bin\n");
  const CommandResult dumpet = RunCommand({"dumpet", "-i", Path("saved.iso").string()});
  for (const char* line : {"System type: 0 (0x00)", "Load Sectors: 4 (0x0004)"})
    EXPECT_TRUE(Contains(dumpet.out, line)) << line << "\n" << dumpet.Describe();
  const std::string table = ExtractedLoader(Path("saved.iso")).substr(8, 8);
  uint8_t expected[8];
  PutLe32(expected, 16);
  PutLe32(expected + 4, static_cast<uint32_t>(std::stoul(lba)));
  EXPECT_EQ(table, std::string(reinterpret_cast<const char*>(expected), 8));
  ExpectBoots(Path("saved.iso"), kIsolinuxLine);

  OpenAddSave(Path("saved.iso"), "second.txt", Path("again.iso"));
  ExpectBoots(Path("again.iso"), kIsolinuxLine);
}

// Our image holds the loader once, as the file of the tree, patched as mkisofs patches it; so
// xorriso carries its boot entry over when it edits the image, and the edit still boots.
TEST_F(IsolinuxBootCheck, OurImageKeepsItsBootEntryThroughXorriso) {
  const fs::path ours = Path("ours.iso");
  const CommandResult made = MakeFromCd(ours, Path("cd/isolinux/isolinux.bin"));
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  const std::string lba = XorrisoFileLba(ours, "/isolinux/isolinux.bin");
  const std::string entries = XorrisoBootEntries(ours);
  EXPECT_EQ(entries, "El Torito boot img : 1 BIOS y none 0x0000 0x06 76 " + lba +
                         "\nEl Torito img path : 1 /isolinux/isolinux.bin\n");

  // Stored once: the same tree with the loader given from outside it is larger by the loader.
  fs::create_directories(Path("outside"));
  fs::copy_file(kIsolinux, Path("outside/isolinux.bin"));
  const CommandResult hidden = MakeFromCd(Path("hidden.iso"), Path("outside/isolinux.bin"));
  ASSERT_EQ(hidden.exitCode, 0) << hidden.Describe();
  EXPECT_EQ(fs::file_size(Path("hidden.iso")) - fs::file_size(ours), 19u * 2048);

  // Every reader extracts the patched loader: bytes 8-63 as genisoimage's -boot-info-table
  // makes them, the loader's own block apart.
  const CommandResult theirs =
      RunCommand({"genisoimage", "-quiet", "-o", Path("theirs.iso").string(), "-b", "isolinux/isolinux.bin", "-c",
                  "isolinux/boot.cat", "-no-emul-boot", "-boot-info-table", "-J", Path("cd").string()});
  ASSERT_EQ(theirs.exitCode, 0) << theirs.Describe();
  const std::string oursLoader = ExtractedLoader(ours);
  const std::string theirLoader = ExtractedLoader(Path("theirs.iso"));
  ASSERT_EQ(oursLoader.size(), fs::file_size(kIsolinux));
  ASSERT_EQ(theirLoader.size(), fs::file_size(kIsolinux));
  EXPECT_EQ(oursLoader.substr(8, 4), theirLoader.substr(8, 4));
  EXPECT_EQ(GetLe32(reinterpret_cast<const uint8_t*>(oursLoader.data()) + 12), std::stoul(lba));
  EXPECT_EQ(oursLoader.substr(16), theirLoader.substr(16));
  const CommandResult sevenZip = RunCommand({"7z", "e", "-y", "-o" + Path("7z").string(), ours.string(),
                                             "isolinux/isolinux.bin"});
  ASSERT_EQ(sevenZip.exitCode, 0) << sevenZip.Describe();
  EXPECT_EQ(ReadAll(Path("7z/isolinux.bin")), oursLoader);
  ExpectBoots(ours, kIsolinuxLine);

  WriteAll(Path("f"), "added by xorriso\n");
  const CommandResult replayed =
      RunCommand({"xorriso", "-indev", ours.string(), "-outdev", Path("x.iso").string(), "-boot_image", "any",
                  "replay", "-map", Path("f").string(), "/f", "-commit"});
  ASSERT_EQ(replayed.exitCode, 0) << replayed.Describe();
  EXPECT_FALSE(Contains(replayed.err, "hidden El-Torito image")) << replayed.Describe();
  EXPECT_EQ(XorrisoBootEntries(Path("x.iso"), true), XorrisoBootEntries(ours, true));
  ExpectBoots(Path("x.iso"), kIsolinuxLine);
}

// A floppy image whose first sector is only code, no BPB (as memory testers' floppy images
// are): run as no-emulation code it would reset the machine.
TEST_F(BootCheck, AFloppySizedImageWithoutBpbBootsAsAFloppy) {
  std::string floppy = WithSerialLineCode(std::string(512, '\0'), kFloppyLine);
  floppy.resize(1474560, '\0');
  WriteAll(Path("plain.img"), floppy);
  const CommandResult made = Make(Path("plain.iso"), Path("plain.img"));
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  const CommandResult dumpet = RunCommand({"dumpet", "-i", Path("plain.iso").string()});
  EXPECT_TRUE(Contains(dumpet.out, "Boot Media emulation type: 1.44MB floppy diskette emulation")) << dumpet.Describe();
  ExpectBoots(Path("plain.iso"), kFloppyLine);

  // Chosen on the command line instead: the file as no-emulation code, loaded whole.
  const CommandResult chosen =
      RunCommand({VOLUMINAR_CLI, "make", "-o", Path("chosen.iso").string(), "--boot", Path("plain.img").string(),
                  "--no-emulation", Path("src").string() + "/"});
  ASSERT_EQ(chosen.exitCode, 0) << chosen.Describe();
  const CommandResult report = RunCommand({"dumpet", "-i", Path("chosen.iso").string()});
  for (const char* line : {"Boot Media emulation type: no emulation", "Load Sectors: 2880 (0x0b40)"})
    EXPECT_TRUE(Contains(report.out, line)) << line << "\n" << report.Describe();
}

}  // namespace
}  // namespace voluminar::test
