/*
 * Runs QEMU as a child process under timeout(1), with its serial port, stdout and stderr on one
 * pipe, and reads the pipe until the expected text, the deadline or the end of output. BootFromCd
 * and BootFromDisk only choose the drive arguments; Boot does the forking, reading, stopping and
 * reaping. For a UEFI run, OvmfMachine has to be called first, as it creates the variables file
 * its arguments name.
 */
#include "integration/boot/qemu_boot.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The outer limit is enforced by timeout(1) too, so QEMU never outlives a test that crashed.
constexpr std::chrono::seconds kHardLimitMargin{10};

// Runs in the forked child, so every failure ends in _exit, which leaves the parent's exit
// handlers and stdio buffers alone. dup2 clears close-on-exec on the copies, so they survive
// execvp while the pipe's own descriptors close.
[[noreturn]] void ExecQemu(char* const* argv, int out) {
  const int input = ::open("/dev/null", O_RDONLY);
  if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
      ::dup2(out, STDERR_FILENO) < 0)
    ::_exit(127);
  ::execvp(argv[0], argv);
  ::_exit(127);
}

}  // namespace

std::string FindProgram(const std::string& name) {
  std::string folders = std::getenv("PATH") ? std::getenv("PATH") : "";
  folders += ":/usr/sbin:/sbin";
  std::stringstream list(folders);
  for (std::string folder; std::getline(list, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    // An empty folder, as from an unset PATH or "::", is skipped instead of standing for the
    // current folder.
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

std::vector<std::string> OvmfMachine(const fs::path& vars) {
  fs::copy_file(kOvmfVars, vars, fs::copy_options::overwrite_existing);
  // QEMU numbers flash drives in the order given, so the firmware code has to come before the
  // variables.
  return {"-m", "256", "-drive", std::string("if=pflash,format=raw,readonly=on,file=") + kOvmfCode,
          "-drive", "if=pflash,format=raw,file=" + vars.string()};
}

BootRun BootFromCd(const fs::path& image, const std::string& expected, std::chrono::seconds limit,
                   const std::vector<std::string>& machine) {
  return Boot({"-cdrom", image.string(), "-boot", "d"}, expected, limit, machine);
}

BootRun BootFromDisk(const fs::path& image, const std::string& expected, std::chrono::seconds limit,
                     const std::vector<std::string>& machine) {
  // A copy: QEMU writes to a disk, and the tests compare the image with others afterwards.
  return Boot({"-drive", "file=" + image.string() + ",format=raw,snapshot=on"}, expected, limit, machine);
}

BootRun Boot(const std::vector<std::string>& medium, const std::string& expected, std::chrono::seconds limit,
             const std::vector<std::string>& machine) {
  // A limit of 50 seconds gives timeout(1) 60, so the loop below gives up first.
  std::vector<std::string> args{"timeout", std::to_string((limit + kHardLimitMargin).count()), "qemu-system-x86_64"};
  args.insert(args.end(), medium.begin(), medium.end());
  args.insert(args.end(), {"-m", "64", "-display", "none", "-serial", "stdio", "-monitor", "none", "-nic", "none",
                           "-no-reboot"});
  // QEMU takes the last -m, so machine goes after the defaults: OvmfMachine's 256 replaces the 64.
  args.insert(args.end(), machine.begin(), machine.end());
  std::vector<char*> argv;
  // The pointers lead into args, which must not change from here on.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The parent has to close its write end after the fork, or read would not report the end of
  // output when QEMU is gone.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) ExecQemu(argv.data(), fds[1]);
  ::close(fds[1]);

  BootRun run;
  const auto deadline = Clock::now() + limit;
  char buffer[4096];
  while (!run.seen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd poll{fds[0], POLLIN, 0};
    const int ready = ::poll(&poll, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // QEMU ended
    run.console.append(buffer, static_cast<std::size_t>(n));
    // The search covers all the text so far, so "boot: " is found even when one read ends in "bo"
    // and the next starts with "ot: ".
    run.seen = run.console.find(expected) != std::string::npos;
  }
  // timeout(1) passes the signal on to QEMU and then ends.
  ::kill(pid, SIGTERM);
  // An ended child keeps its pid until waitpid collects it, so the kill above cannot hit another
  // process.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  return run;
}

}  // namespace voluminar::test
