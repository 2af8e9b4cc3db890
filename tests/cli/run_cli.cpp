/*
 * Starts the CLI as a child process and returns its exit status and both outputs. Standard output
 * goes to a file in a temporary folder, read after the child has ended. Standard error comes
 * through a pipe and is read as it arrives, so that SIGINT can be sent once a given text shows up.
 * The pipe is drained before waitpid, since a child blocked on a full pipe would never exit.
 */
#include "run_cli.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/temp_tree.h"

extern char** environ;

namespace voluminar::test {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& arguments, const std::string& interruptAt) {
  TempTree captured;
  const std::string outPath = (captured.Path() / "out").string();
  int errPipe[2];
  if (pipe(errPipe) != 0) throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[1]);

  std::vector<std::string> all{VOLUMINAR_CLI};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or read would never report the end of the file.
  close(errPipe[1]);
  if (spawned != 0) {
    close(errPipe[0]);
    throw std::runtime_error("cannot start " + all[0]);
  }

  CliResult result;
  bool interrupted = interruptAt.empty();
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(errPipe[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.err.append(buffer, static_cast<std::size_t>(got));
    // The search covers all text so far, so a match split over two reads is found.
    if (!interrupted && result.err.find(interruptAt) != std::string::npos) {
      kill(pid, SIGINT);
      interrupted = true;
    }
  }
  close(errPipe[0]);

  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // A child ended by SIGINT, signal 2, gives 130.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = ReadAll(outPath);
  return result;
}

}  // namespace voluminar::test
