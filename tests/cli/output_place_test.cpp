// Every command that writes a file, told to write it where no file belongs: in the folders
// where the system shows its devices and its own state, or at a name that is a pipe.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/audio_fixtures.h"
#include "support/image_fixtures.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
constexpr auto npos = std::string::npos;

class OutputPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakeSampleTree(At("src"), true);
    test::Genisoimage({"-J"}, At("src"), At("disc.iso"));
    test::MakeWave(At("a.wav"), 0.2);
    test::WriteFileBytes(At("floppy.img"), std::string(1474560, '\x33'));
    const auto made = RunCli({"medium", "create", At("disc.medium"), "--from", At("disc.iso")});
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // Each command of the table writing to out (a file name, or a folder for extract).
  std::vector<std::pair<std::string, std::vector<std::string>>> Commands(const std::string& out) const {
    const std::string medium = At("disc.medium");
    return {
        {"make", {"make", "-o", out, At("src/")}},
        {"audio", {"audio", "-o", out, At("a.wav")}},
        {"convert", {"convert", At("disc.iso"), out}},
        {"backup", {"backup", "--emulated", medium, medium, "-o", out}},
        {"capture-boot", {"capture-boot", "--floppy", At("floppy.img"), "-o", out}},
        {"medium create", {"medium", "create", out, "--type", "cd-r"}},
        {"extract -C", {"extract", At("disc.iso"), "-C", out}},
    };
  }

  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }
  test::TempTree tree;
};

TEST_F(OutputPlaceTest, NoCommandWritesIntoTheSystemsFoldersOfDevices) {
  // A name of our own, removed again should a command make it after all.
  const std::string mine = "voluminar-output-test-" + std::to_string(::getpid());
  fs::create_directory_symlink("/dev", At("devices"));
  const std::vector<std::pair<std::string, std::string>> places = {
      {"/dev/" + mine, "lies in /dev"},
      {"/dev/null", "/dev/null"},  // a device itself, or /dev/null.bin beside it
      {At("devices/") + mine + ".iso", "lies in /dev"},  // reached through a link
      {"/proc/" + mine + ".iso", "lies in /proc"},
      {"/sys/" + mine + ".iso", "lies in /sys"},
  };
  for (const auto& [out, said] : places) {
    for (const auto& [command, arguments] : Commands(out)) {
      SCOPED_TRACE(command + " to " + out);
      const auto run = RunCli(arguments);
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_NE(run.err.find(said), npos) << run.err;
      for (const char* extension : {"", ".iso", ".bin", ".cue", ".btf", ".medium"}) {
        std::error_code error;
        const fs::path made = "/dev/" + mine + extension;
        EXPECT_FALSE(fs::exists(made, error)) << made;
        fs::remove_all(made, error);
      }
      std::error_code error;
      EXPECT_FALSE(fs::exists("/dev/null.bin", error) || fs::exists("/dev/null.cue", error));
      EXPECT_TRUE(fs::is_character_file("/dev/null", error));
    }
  }
}

TEST_F(OutputPlaceTest, APipeIsNoFileToWrite) {
  ASSERT_EQ(::mkfifo(At("pipe.cue").c_str(), 0600), 0);
  for (const auto& [command, arguments] : Commands(At("pipe.cue"))) {
    if (command == "extract -C") continue;  // takes folders
    SCOPED_TRACE(command);
    const auto run = RunCli(arguments);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("pipe.cue' is not a regular file"), npos) << run.err;
    struct stat st {};
    EXPECT_TRUE(::lstat(At("pipe.cue").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  }
}

}  // namespace
}  // namespace voluminar
