#pragma once
// Runs the built voluminar-cli as a user would, with no terminal: stdin is /dev/null and
// both outputs are caught.

#include <string>
#include <vector>

namespace voluminar::test {

struct CliResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// With interruptAt, the program gets a SIGINT (a Ctrl-C) as soon as its standard error shows
// that text.
CliResult RunCli(const std::vector<std::string>& arguments, const std::string& interruptAt = "");

}  // namespace voluminar::test
