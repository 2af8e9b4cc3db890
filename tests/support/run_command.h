#pragma once
// Runs another program without a shell and collects what it printed and how it ended.

#include <filesystem>
#include <string>
#include <vector>

namespace voluminar::test {

struct CommandResult {
  int exitCode = -1;  // 128 + the signal when killed; 127 when the program could not be started
  std::string out;
  std::string err;

  // The command's end and output, for a failure message.
  std::string Describe() const;
};

// argv[0] is looked up in PATH. Standard input is /dev/null; workDir, when given, is the
// program's working folder; environment entries ("NAME=value") add to or replace this
// process's environment for the program.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& workDir = {},
                         const std::vector<std::string>& environment = {});

}  // namespace voluminar::test
