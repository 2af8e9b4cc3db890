// voluminar-cli stopped by signals in the middle of its work: whatever stops it, a file that
// stood under the output's name before stays exactly as it was.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_tree.h"

extern char** environ;

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
constexpr auto npos = std::string::npos;

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The program started without a shell: standard input /dev/null, standard error into a file,
// standard output into a file or onto the write end of a pipe.
class Started {
 public:
  Started(const Strings& arguments, const fs::path& errFile, int outFd = -1, const fs::path& outFile = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.empty() ? "/dev/null" : outFile.c_str(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Started() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  bool Running() {
    if (ended_) return false;
    int wstatus = 0;
    const pid_t done = waitpid(pid_, &wstatus, WNOHANG);
    if (done == pid_) End(wstatus);
    return !ended_;
  }
  void Signal(int signal) const {
    if (!ended_) kill(pid_, signal);
  }
  // Exit status, or 128 + the signal that ended it.
  int Wait() {
    if (!ended_) {
      int wstatus = 0;
      while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
      }
      End(wstatus);
    }
    return status_;
  }
  bool Valid() const { return pid_ > 0; }

 private:
  void End(int wstatus) {
    ended_ = true;
    status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }

  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

class CliSignalTest : public ::testing::Test {
 protected:
  test::TempTree tree;
  test::TempTree captured;  // the program's output, apart from the folder it writes in
  fs::path Out() const { return tree.Path() / "out"; }
  fs::path Err() const { return captured.Path() / "err"; }

  void SetUp() override {
    fs::create_directory(Out());
    // Sparse: read at once, yet long enough to write that a signal lands in the middle.
    std::ofstream(Big(), std::ios::binary).close();
    fs::resize_file(Big(), 512u << 20);
  }
  fs::path Big() const { return tree.Path() / "big.bin"; }

  // The files an earlier run left under the final names.
  void WriteOldOutputs(const Strings& names) {
    for (const std::string& name : names) std::ofstream(Out() / name, std::ios::binary) << "the old " << name;
  }
  void ExpectOldOutputs(const Strings& names) {
    for (const std::string& name : names) EXPECT_EQ(ReadAll(Out() / name), "the old " + name) << name;
  }
  // Temporaries of a save: .NAME.*.part beside the outputs.
  Strings Temporaries() const {
    Strings found;
    for (const auto& entry : fs::directory_iterator(Out())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".") && name.ends_with(".part")) found.push_back(name);
    }
    return found;
  }
  // Waits until the save has begun writing its temporary; false when the program ended first.
  bool WaitForTemporary(Started& program) {
    while (program.Running()) {
      if (!Temporaries().empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  Strings Make(const std::string& output) const {
    return {VOLUMINAR_CLI, "make", "-o", (Out() / output).string(), Big().string()};
  }
};

TEST_F(CliSignalTest, EverySignalMidSaveKeepsTheOldOutputAndLeavesNoTemporary) {
  const struct {
    int signal;
    std::string output;
    Strings written;
    std::string named;  // how the last message names what stopped the command
  } cases[] = {
      {SIGINT, "out.iso", {"out.iso"}, "Ctrl-C"},
      {SIGTERM, "out.iso", {"out.iso"}, "SIGTERM"},
      {SIGHUP, "out.cue", {"out.bin", "out.cue"}, "SIGHUP"},
      {SIGPIPE, "out.iso", {"out.iso"}, "SIGPIPE"},
      {SIGXFSZ, "out.cue", {"out.bin", "out.cue"}, "SIGXFSZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named + " " + c.output);
    WriteOldOutputs(c.written);
    Started program(Make(c.output), Err());
    ASSERT_TRUE(program.Valid());
    ASSERT_TRUE(WaitForTemporary(program)) << "the save ended before it was signalled\n" << ReadAll(Err());
    program.Signal(c.signal);
    EXPECT_EQ(program.Wait(), 128 + c.signal) << ReadAll(Err());
    const std::string err = ReadAll(Err());
    EXPECT_NE(err.find("no image was written"), npos) << err;
    EXPECT_NE(err.find("stopped by " + c.named), npos) << err;
    ExpectOldOutputs(c.written);
    EXPECT_EQ(Temporaries(), Strings{});
  }
}

TEST_F(CliSignalTest, ASecondCtrlCQuitsAtOnceButNeverLeavesAHalfImageUnderTheName) {
  for (const std::string output : {"out.iso", "out.cue"}) {
    SCOPED_TRACE(output);
    const Strings written = output == "out.iso" ? Strings{"out.iso"} : Strings{"out.bin", "out.cue"};
    WriteOldOutputs(written);
    Started program(Make(output), Err());
    ASSERT_TRUE(WaitForTemporary(program)) << ReadAll(Err());
    program.Signal(SIGINT);
    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 128 + SIGINT) << ReadAll(Err());
    // A temporary may stay: there was no time to delete it.
    ExpectOldOutputs(written);
    for (const std::string& name : Temporaries()) fs::remove(Out() / name);
  }
}

TEST_F(CliSignalTest, TheFileSizeLimitStopsTheSaveWithAMessage) {
  WriteOldOutputs({"out.iso"});
  // 1 MiB in the shell's units of 512 or 1,024 bytes: far below the image, above the old file.
  Strings arguments{"sh", "-c", "ulimit -f 2048 && exec \"$0\" \"$@\""};
  const Strings make = Make("out.iso");
  arguments.insert(arguments.end(), make.begin(), make.end());
  Started program(arguments, Err());
  EXPECT_EQ(program.Wait(), 128 + SIGXFSZ);
  const std::string err = ReadAll(Err());
  EXPECT_NE(err.find("stopped by SIGXFSZ"), npos) << err;
  ExpectOldOutputs({"out.iso"});
  EXPECT_EQ(Temporaries(), Strings{});
}

TEST_F(CliSignalTest, ListingIntoAPipeClosedEarlyEndsWithOneLine) {
  // More listing than a pipe holds, so ls is still writing when its reader goes.
  const std::string folder(60, 'f');
  for (int i = 0; i < 800; ++i) tree.File("many/" + folder + "/" + std::to_string(i) + std::string(56, 'n'), "");
  Started maker({VOLUMINAR_CLI, "make", "-o", (tree.Path() / "many.iso").string(), (tree.Path() / "many").string()},
                Err());
  ASSERT_EQ(maker.Wait(), 0) << ReadAll(Err());

  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  Started ls({VOLUMINAR_CLI, "ls", (tree.Path() / "many.iso").string()}, Err(), pipeFds[1]);
  close(pipeFds[1]);
  char head[64];
  EXPECT_GT(read(pipeFds[0], head, sizeof head), 0);
  close(pipeFds[0]);  // as head -1 does once it has its line
  EXPECT_EQ(ls.Wait(), 128 + SIGPIPE);
  const std::string err = ReadAll(Err());
  EXPECT_EQ(err, "voluminar-cli: stopped by SIGPIPE: the output pipe was closed\n");
}

}  // namespace
}  // namespace voluminar
