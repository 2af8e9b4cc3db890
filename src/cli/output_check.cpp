/*
 * Turns the problem text OutputFileProblem gives for a path into a yes or no, showing it when not
 * empty.
 */
#include "cli/output_check.h"

#include "cli/terminal_interaction.h"
#include "core/writer/save_targets.h"

namespace voluminar::cli {

bool OutputMayBeWritten(const std::string& path, TerminalInteraction& interaction) {
  const std::string problem = OutputFileProblem(path);
  if (problem.empty()) return true;
  interaction.Error(problem);
  return false;
}

}  // namespace voluminar::cli
