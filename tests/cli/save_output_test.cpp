// What make and convert leave under the output's name when they fail, race or are given an
// odd name: the old file whole, or the new one whole, never a mix and never a temporary.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const char kSaveFailed[] = "Error occued when saving image file.";

Strings Names(const fs::path& folder) {
  Strings names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes no image holds, so a file kept whole is told from one written over.
std::string OldBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class SaveOutputTest : public ::testing::Test {
 protected:
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }

  // A folder of files to make images from, whose contents are filled with `fill`.
  std::string SourceFolder(const std::string& name, char fill, std::size_t bigFile) {
    tree.File(name + "/small.txt", std::string(1000, fill));
    tree.File(name + "/" + name + ".dat", std::string(bigFile, fill));
    tree.File(name + "/sub/deeper.txt", std::string(5000, fill));
    return At(name);
  }
  std::string MakeImage(const std::string& source, const std::string& image) {
    const test::CliResult made = test::RunCli({"make", "-o", image, source});
    EXPECT_EQ(made.status, 0) << made.err;
    return image;
  }
  // Old outputs under the names a save of target writes.
  Strings PutOldOutputs(const fs::path& folder, const std::string& target) {
    const Strings names = target.ends_with(".iso") ? Strings{target} : Strings{"out.bin", "out.cue"};
    for (const std::string& name : names) test::WriteFileBytes(folder / name, OldBytes(300 * 1024) + name);
    return names;
  }
  void ExpectOldOutputs(const fs::path& folder, const Strings& names) {
    EXPECT_EQ(Names(folder), names);
    for (const std::string& name : names)
      EXPECT_TRUE(test::ReadFileBytes(folder / name) == OldBytes(300 * 1024) + name) << name << " changed";
  }

  test::TempTree tree;
};

// A file-size limit stops the write halfway (as a full disk would): the old outputs stay
// byte for byte, no temporary is left and the command fails.
TEST_F(SaveOutputTest, FileSizeLimitLeavesTheExistingOutputs) {
  const std::string source = SourceFolder("src", 's', 1 << 20);
  const std::string input = MakeImage(source, At("in.iso"));
  const fs::path folder = tree.Folder("outputs");
  for (const std::string command : {"make", "convert"}) {
    for (const std::string target : {"out.iso", "out.cue"}) {
      SCOPED_TRACE(command + " " + target);
      const Strings old = PutOldOutputs(folder, target);
      const std::string output = (folder / target).string();
      const std::string arguments =
          command == "make" ? "make -o " + Quoted(output) + " " + Quoted(source) : "convert " + Quoted(input) + " " + Quoted(output);
      // 400 blocks of 512 or 1024 bytes, whichever this shell counts: under the image's size.
      const test::CommandResult run = test::RunCommand(
          {"sh", "-c", "trap '' XFSZ; ulimit -f 400; exec " + Quoted(VOLUMINAR_CLI) + " " + arguments});
      EXPECT_NE(run.exitCode, 0) << run.Describe();
      EXPECT_NE(run.err.find(kSaveFailed), std::string::npos) << run.Describe();
      ExpectOldOutputs(folder, old);
      for (const std::string& name : old) fs::remove(folder / name);
    }
  }
}

// A file system that fills up halfway through the image.
class FullDiskTest : public SaveOutputTest {
 protected:
  void SetUp() override {
    disk = tree.Folder("disk");
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=2m") != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(disk.c_str(), MNT_DETACH);
  }
  fs::path disk;
  bool mounted = false;
};

TEST_F(FullDiskTest, LeavesTheExistingOutputs) {
  const std::string source = SourceFolder("src", 's', 3 << 20);
  for (const std::string target : {"out.iso", "out.cue"}) {
    SCOPED_TRACE(target);
    const Strings old = PutOldOutputs(disk, target);
    const test::CliResult made = test::RunCli({"make", "-o", (disk / target).string(), source});
    EXPECT_NE(made.status, 0) << made.err;
    EXPECT_NE(made.err.find(kSaveFailed), std::string::npos) << made.err;
    ExpectOldOutputs(disk, old);
    for (const std::string& name : old) fs::remove(disk / name);
  }
}

// Two converts of different images to one output at once: each writes its own temporary and
// the last rename wins, so the output is always one of the two images whole.
TEST_F(SaveOutputTest, ConcurrentWritersOfOneOutputLeaveOneImageWhole) {
  const std::string imageA = MakeImage(SourceFolder("alpha", 'a', 3 << 20), At("alpha.iso"));
  const std::string imageB = MakeImage(SourceFolder("beta", 'b', 2 << 20), At("beta.iso"));
  const fs::path folder = tree.Folder("race");
  // What each writer alone makes: a convert gives the same bytes every time.
  std::string alone[2];
  for (int i = 0; i < 2; ++i) {
    for (int again = 0; again < 2; ++again) {
      const std::string written = (folder / "out.iso").string();
      const test::CliResult converted = test::RunCli({"convert", i == 0 ? imageA : imageB, written});
      ASSERT_EQ(converted.status, 0) << converted.err;
      if (again == 1) {
        ASSERT_TRUE(test::ReadFileBytes(written) == alone[i]) << "convert is not repeatable";
      }
      alone[i] = test::ReadFileBytes(written);
    }
  }
  ASSERT_NE(alone[0], alone[1]);
  const std::string cli = Quoted(VOLUMINAR_CLI);
  const std::string out = Quoted((folder / "out.iso").string());
  const std::string script = cli + " convert " + Quoted(imageA) + " " + out + " & a=$!; " + cli + " convert " +
                             Quoted(imageB) + " " + out + " & b=$!; wait $a; ra=$?; wait $b; echo $ra $?";
  for (int round = 0; round < 15; ++round) {
    SCOPED_TRACE(round);
    const test::CommandResult race = test::RunCommand({"sh", "-c", script});
    EXPECT_EQ(race.out, "0 0\n") << race.Describe();
    const std::string result = test::ReadFileBytes(folder / "out.iso");
    EXPECT_TRUE(result == alone[0] || result == alone[1]) << "a mix of " << result.size() << " bytes";
    EXPECT_EQ(Names(folder), Strings{"out.iso"});
  }
}

// The name is written as given, whatever its case: another file of the same name in other
// case stays. Names that give no file are refused before anything is written.
TEST_F(SaveOutputTest, OutputNamesAreTakenAsGiven) {
  const std::string input = MakeImage(SourceFolder("src", 's', 10000), At("in.iso"));
  const fs::path folder = tree.Folder("names");
  test::WriteFileBytes(folder / "OUT.iso", "someone else's");
  const test::CliResult upper = test::RunCli({"convert", input, (folder / "OUT.ISO").string()});
  EXPECT_EQ(upper.status, 0) << upper.err;
  EXPECT_EQ(Names(folder), (Strings{"OUT.ISO", "OUT.iso"}));
  EXPECT_EQ(test::ReadFileBytes(folder / "OUT.iso"), "someone else's");

  tree.Folder("names/sub");
  fs::create_symlink("/dev/null", folder / "null.iso");
  for (const std::string& target : {std::string(), (folder / "sub/").string(), (folder / ".").string(),
                                    (folder / "sub").string(), (folder / "null.iso").string()}) {
    SCOPED_TRACE(target);
    for (const Strings& arguments : {Strings{"convert", input, target}, Strings{"make", "-o", target, At("src")}}) {
      const test::CliResult refused = test::RunCli(arguments);
      EXPECT_NE(refused.status, 0) << arguments[0];
      EXPECT_EQ(Names(folder), (Strings{"OUT.ISO", "OUT.iso", "null.iso", "sub"})) << arguments[0];
      EXPECT_TRUE(fs::is_empty(folder / "sub")) << arguments[0];
    }
  }
}

}  // namespace
}  // namespace voluminar
