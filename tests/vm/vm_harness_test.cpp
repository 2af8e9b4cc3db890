// The VM harness itself, proved with tools that exist without us: every drive kind reads back
// the image it holds, a command's output and status come back whole, a hanging command is
// stopped, and a dynamically linked program runs inside with its libraries.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/qemu_vm.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSector = 2048;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class VmHarness : public testing::Test {
 protected:
  void SetUp() override { VOLUMINAR_REQUIRE_VM(); }

  // A small ISO 9660 image made by xorriso, with a volume name of its own.
  fs::path Iso() {
    work_.File("tree/readme.txt", "read through the VM's drive\n");
    const fs::path image = work_.Path() / "disc.iso";
    const CommandResult made = RunCommand({"xorriso", "-as", "mkisofs", "-quiet", "-V", "VM_HARNESS", "-o",
                                           image.string(), (work_.Path() / "tree").string()});
    EXPECT_EQ(made.exitCode, 0) << made.Describe();
    return image;
  }

  TempTree work_;
};

class VmDriveKind : public VmHarness, public testing::WithParamInterface<VmDrive> {};

// The primary volume descriptor read through the drive is the image's, and the SCSI generic
// node the pass-through code will use is there beside the block device.
TEST_P(VmDriveKind, ReadsTheImageItHolds) {
  const fs::path image = Iso();
  const CommandResult run = RunInVm(GetParam(), image, {},
                                    {"sh", "-c", "dd if=/dev/sr0 bs=2048 skip=16 count=1 && test -c /dev/sg0"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const std::string expected = ReadAll(image).substr(16 * kSector, kSector);
  ASSERT_EQ(run.out.size(), kSector) << run.Describe();
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.out.substr(1, 5), "CD001");
}

INSTANTIATE_TEST_SUITE_P(EveryDrive, VmDriveKind, testing::ValuesIn(kEveryVmDrive),
                         [](const testing::TestParamInfo<VmDrive>& drive) {
                           std::string name = VmDriveName(drive.param);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// Words with blanks, quotes and nothing in them reach the command as they were; its stdout,
// stderr and status come back apart.
TEST_F(VmHarness, BringsBackStatusAndBothStreams) {
  const CommandResult run =
      RunInVm(VmDrive::kIde, Iso(), {},
              {"sh", "-c", "printf '%s|' \"$@\"; printf 'went wrong\\n' >&2; exit 7", "sh", "two words", "it's",
               "", "$HOME"});
  EXPECT_EQ(run.exitCode, 7) << run.Describe();
  EXPECT_EQ(run.out, "two words|it's||$HOME|");
  EXPECT_EQ(run.err, "went wrong\n");
}

TEST_F(VmHarness, StopsACommandThatHangs) {
  const CommandResult run = RunInVm(VmDrive::kVirtioScsi, Iso(), {}, {"sleep", "3600"}, std::chrono::seconds(30));
  EXPECT_EQ(run.exitCode, 124) << run.Describe();
  EXPECT_NE(run.err.find("run-in-vm: time-out"), std::string::npos) << run.Describe();
}

// A program built here with the system's compiler, needing libc and libm, runs from /host with
// a data file copied beside it.
TEST_F(VmHarness, RunsACopiedProgramWithItsLibraries) {
  const fs::path source = work_.File("echo_note.c",
                                     "#include <math.h>\n"
                                     "#include <stdio.h>\n"
                                     "#include <stdlib.h>\n"
                                     "int main(int argc, char** argv) {\n"
                                     "  char line[100];\n"
                                     "  FILE* note = argc == 3 ? fopen(argv[1], \"r\") : NULL;\n"
                                     "  if (!note || !fgets(line, sizeof line, note)) return 1;\n"
                                     "  printf(\"%s%.3f\\n\", line, sqrt(atof(argv[2])));\n"
                                     "  return 3;\n"
                                     "}\n");
  const fs::path program = work_.Path() / "echo_note";
  const CommandResult built =
      RunCommand({"cc", "-O1", "-o", program.string(), source.string(), "-Wl,--no-as-needed", "-lm"});
  ASSERT_EQ(built.exitCode, 0) << built.Describe();
  const CommandResult libraries = RunCommand({"ldd", program.string()});
  ASSERT_NE(libraries.out.find("libm.so"), std::string::npos) << libraries.Describe();
  const fs::path note = work_.File("note.txt", "from the host\n");

  const CommandResult run = RunInVm(VmDrive::kLsi, Iso(), {program, note}, {"echo_note", "note.txt", "2"});
  EXPECT_EQ(run.exitCode, 3) << run.Describe();
  EXPECT_EQ(run.out, "from the host\n1.414\n");
}

// The harness's own failures are told apart from the command's.
TEST(VmHarnessErrors, AMissingImageIsTheHarnessFailing) {
  TempTree work;
  const CommandResult run = RunInVm(VmDrive::kIde, work.Path() / "absent.iso", {}, {"true"});
  EXPECT_EQ(run.exitCode, 125) << run.Describe();
  EXPECT_NE(run.err.find("no image file"), std::string::npos) << run.Describe();
}

}  // namespace
}  // namespace voluminar::test
