/*
 * Starts a program with fork and exec and gathers its output through two pipes. The parent
 * prepares the argument and environment arrays, forks, closes its write ends, reads both pipes
 * until they end and then collects the exit status. Reading comes before waiting because a child
 * stuck on a full pipe would never exit. A failed pipe2, fork, poll or waitpid throws, while a
 * program that cannot start shows up as exit code 127.
 */
#include "support/run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace voluminar::test {
namespace {

// Owns both descriptors, hence no copying. O_CLOEXEC closes the originals at exec, so the program
// keeps just the copies dup2 made, which do not carry the flag.
class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_.data(), O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int Read() const { return fds_[0]; }
  int Write() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    // Marks the end as closed, so the destructor cannot close a number that has since been reused.
    fd = -1;
  }
  std::array<int, 2> fds_{-1, -1};
};

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(char* const* argv, char* const* envp, const char* workDir, int out, int err) {
  const int input = ::open("/dev/null", O_RDONLY);
  if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
      ::dup2(err, STDERR_FILENO) < 0)
    ::_exit(127);
  if (workDir && ::chdir(workDir) != 0) ::_exit(127);
  ::execvpe(argv[0], argv, envp);
  // Reached when exec failed, since a successful one does not return; standard error is already
  // the pipe, so the text ends up in err.
  static const char kMessage[] = "cannot start the program\n";
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  ::_exit(127);
}

// Reads both pipes to their ends at once, so a child that fills one of them never blocks.
void Drain(int outFd, int errFd, std::string& out, std::string& err) {
  std::array<pollfd, 2> polls{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&out, &err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    for (std::size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      // revents may hold POLLHUP without POLLIN; read then returns 0, which ends this stream.
      const ssize_t n = ::read(polls[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        // poll skips negative descriptors; the Pipe still closes the real one.
        polls[i].fd = -1;
        --open;
      }
    }
  }
}

// A change drops an inherited entry of the same name: HOME=/tmp replaces HOME=/root, and HOMEPAGE
// stays since whole names are compared.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view current = *entry;
    const std::string_view name = current.substr(0, current.find('='));
    bool replaced = false;
    for (const std::string& change : changes)
      if (std::string_view(change).substr(0, change.find('=')) == name) replaced = true;
    if (!replaced) merged.emplace_back(current);
  }
  merged.insert(merged.end(), changes.begin(), changes.end());
  return merged;
}

// The pointers borrow from strings, which must stay alive and unaltered until exec; the final null
// marks the end of the array.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // SIGKILL, number 9, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::string CommandResult::Describe() const {
  return "exit code " + std::to_string(exitCode) + "\n--- stdout ---\n" + out + "\n--- stderr ---\n" + err;
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                         const std::vector<std::string>& environment) {
  if (argv.empty()) throw std::invalid_argument("RunCommand: no program");
  // Everything the child needs is made before fork: after it, only exec-safe calls.
  const std::vector<char*> args = Pointers(argv);
  // Kept in a named variable because envp points into it.
  const std::vector<std::string> merged = MergedEnvironment(environment);
  const std::vector<char*> envp = Pointers(merged);
  const std::string dir = workDir.string();

  Pipe out, err;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) ExecChild(args.data(), envp.data(), dir.empty() ? nullptr : dir.c_str(), out.Write(), err.Write());

  // Without this the parent would hold a write end open itself, and Drain would never see the end
  // of the pipes.
  out.CloseWrite();
  err.CloseWrite();
  CommandResult result;
  Drain(out.Read(), err.Read(), result.out, result.err);
  result.exitCode = WaitFor(pid);
  return result;
}

}  // namespace voluminar::test
