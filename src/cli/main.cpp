// voluminar-cli: the engine from a terminal or a script, one subcommand per task.

#include <CLI/CLI.hpp>

#include <clocale>
#include <string>

#include "cli/command.h"
#include "cli/convert_command.h"
#include "cli/extract_command.h"
#include "cli/info_command.h"
#include "cli/ls_command.h"
#include "cli/make_command.h"
#include "cli/program.h"
#include "cli/terminal_interaction.h"
#include "core/platform/heap_pages.h"

namespace {

constexpr const char* kDescription =
    "voluminar-cli makes CD and DVD images from a terminal or a script.";

constexpr const char* kFooter = R"(Run 'voluminar-cli COMMAND --help' for what a command does and its options.

Messages, questions and progress go to standard error. A question is asked on the
terminal; without one, it is answered No (or Cancel) and says so. Ctrl-C stops a running
command and deletes what it had half written; a second Ctrl-C quits at once.

Examples:
  voluminar-cli make -o photos.iso ~/Pictures/2024
  voluminar-cli make -o disc.cue --volume-id BACKUP --iso-level 2 ~/project/
)";

}  // namespace

int main(int argc, char** argv) {
  using namespace voluminar::cli;
  voluminar::PreferHugeHeapPages();
  // Names and texts are in the locale's character set, as the user's terminal shows them.
  std::setlocale(LC_CTYPE, "");

  CLI::App app{kDescription, kProgramName};
  app.footer(kFooter);
  app.set_version_flag("--version", std::string(kProgramName) + " " + kProgramVersion);
  app.require_subcommand(1);

  CommandRun run;
  AddMakeCommand(app, run);
  AddInfoCommand(app, run);
  AddLsCommand(app, run);
  AddExtractCommand(app, run);
  AddConvertCommand(app, run);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and version are "errors" that exit with 0.
    return app.exit(error) == 0 ? kExitOk : kExitUsage;
  }

  InstallInterruptHandler();
  TerminalInteraction interaction(ProcessStreams());
  return run(interaction);
}
