// `capture-boot` run as a program: a bootable CD's floppy image through the pass-through and
// the ASPI manager, a floppy disk given as a file, and the refusals with their exit statuses.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "run_cli.h"
#include "support/image_fixtures.h"
#include "support/temp_tree.h"

#ifndef VOLUMINAR_ASPI_LIBRARY
#error "the build says where libvoluminar-aspi.so is"
#endif

namespace voluminar {
namespace {

using test::CliResult;
using test::RunCli;
// Each test puts its input files in a temporary tree, runs `capture-boot` through RunCli, and
// judges it by exit status, error text and the bytes of the written image. BootableCd builds a
// disc in stages, from source folder to ISO to medium file, and hands back the medium's path,
// which the emulated drive is then given. Floppy supplies the contents, which double as the
// expected result.
constexpr auto npos = std::string::npos;

class CliCaptureBootTest : public ::testing::Test {
 protected:
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }

  // A pressed CD of an ISO booting boot.img with these options (floppy emulation by default).
  std::string BootableCd(const std::string& name, const std::string& image, const std::vector<std::string>& options) {
    // The name prefixes the folder, the ISO and the medium, so one test can build several discs in
    // the same tree.
    const std::string source = At(name + "-src");
    tree.Folder(name + "-src");
    test::WriteFileBytes(source + "/boot.img", image);
    std::vector<std::string> all = {"-b", "boot.img", "-c", "boot.cat"};
    all.insert(all.end(), options.begin(), options.end());
    test::XorrisoMkisofs(all, source, At(name + ".iso"));
    const std::string medium = At(name + ".medium");
    WriteMediumFile(medium, MakePressedMedium(medium, At(name + ".iso"), MediumType::CdRom));
    return medium;
  }

  static std::string Floppy(std::size_t size) {
    // The size is the seed, so a given size yields the same bytes on each run. Random contents
    // make a shifted or repeated sector show in the comparison, which a uniform fill would hide.
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
  }

  test::TempTree tree;
};

TEST_F(CliCaptureBootTest, TheFloppyImageOfABootableCdThroughBothTransports) {
  // 2949120 bytes are 2880 KiB, one of the floppy sizes mkisofs accepts for a boot image without
  // -no-emul-boot.
  const std::string floppy = Floppy(2949120);
  const std::string cd = BootableCd("boot", floppy, {});
  // The first run names the drive by its medium file, hence `cd` twice; the ASPI run names it by
  // address. The output path must stay last, because the loop reads it with back().
  const std::vector<std::vector<std::string>> runs = {
      {"capture-boot", "--emulated", cd, cd, "-o", At("sg.btf")},
      {"capture-boot", "--aspi", VOLUMINAR_ASPI_LIBRARY, "--emulated", cd, "0:0:0", "-o", At("aspi.btf")},
  };
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments[2]);
    const CliResult result = RunCli(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFileBytes(arguments.back()), floppy);
  }
}

TEST_F(CliCaptureBootTest, AFloppyDiskGivenAsAFile) {
  // 1474560 bytes are 2880 sectors of 512, a 1.44 MB disk.
  const std::string floppy = Floppy(1474560);
  test::WriteFileBytes(At("fd0"), floppy);
  const CliResult result = RunCli({"capture-boot", "--floppy", At("fd0"), "-o", At("floppy.btf")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::ReadFileBytes(At("floppy.btf")), floppy);
}

TEST_F(CliCaptureBootTest, RefusalsAndWrongCommandLines) {
  // 4096 bytes match no floppy size, so the disc can only be made with -no-emul-boot.
  const std::string noEmulation = BootableCd("noemul", Floppy(4096), {"-no-emul-boot"});
  const std::string empty = At("empty.medium");
  WriteMediumFile(empty, MakeBlankMedium(MediumType::None));
  // Status 1 stands for a drive or disc that cannot deliver, 2 for a wrong command line.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string says;
  } cases[] = {
      {{"capture-boot", "--emulated", noEmulation, noEmulation, "-o", At("a.btf")}, 1, "Unspported boot image type."},
      {{"capture-boot", "--emulated", empty, empty, "-o", At("a.btf")}, 1, "Device not ready."},
      {{"capture-boot", "--floppy", At("missing"), "-o", At("a.btf")}, 1, "Drive not ready."},
      {{"capture-boot", "-o", At("a.btf")}, 2, "DEVICE or --floppy DEVICE is required"},
      {{"capture-boot", "--floppy", At("fd0"), "/dev/sr0", "-o", At("a.btf")}, 2, "excludes"},
      {{"capture-boot", "--floppy", At("fd0")}, 2, "--output is required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.says), npos) << result.err;
  }
  // One check after the loop is enough: the cases with an output share a.btf, so an image left by
  // one of them is still there.
  EXPECT_FALSE(std::filesystem::exists(At("a.btf")));
}

}  // namespace
}  // namespace voluminar
