// voluminar-cli: the engine from a terminal or a script, one subcommand per task.

#include <CLI/CLI.hpp>

#include <clocale>
#include <string>

#include "cli/audio_command.h"
#include "cli/backup_command.h"
#include "cli/burn_command.h"
#include "cli/capture_boot_command.h"
#include "cli/command.h"
#include "cli/convert_command.h"
#include "cli/devices_command.h"
#include "cli/disc_command.h"
#include "cli/drive_command.h"
#include "cli/edit_command.h"
#include "cli/erase_command.h"
#include "cli/extract_command.h"
#include "cli/info_command.h"
#include "cli/ls_command.h"
#include "cli/make_command.h"
#include "cli/medium_command.h"
#include "cli/program.h"
#include "cli/stop_signals.h"
#include "cli/terminal_interaction.h"
#include "core/platform/heap_pages.h"

namespace {

constexpr const char* kDescription =
    "voluminar-cli makes, reads and converts CD and DVD images and works optical drives, from a terminal or a script.";

constexpr const char* kFooter = R"(Run 'voluminar-cli COMMAND --help' for what a command does and its options.

Messages, questions and progress go to standard error. A question is asked on the
terminal; without one, it is answered No (or Cancel) and says so. Names and texts are
shown with control characters and bidi marks as escapes (\x1b, \t, \u202e; \\ for \).

Ctrl-C stops a running command and deletes what it had half written; an existing file
it was replacing stays as it was. SIGTERM and SIGHUP do the same, and so does the end
of a pipe the output goes to (SIGPIPE) or the file size limit (SIGXFSZ, ulimit -f). A
second Ctrl-C, SIGTERM or SIGHUP quits at once; a temporary .NAME.*.part may then stay
beside the output, but never a half-written file under its name.

Exit status: 0 done; 1 failed; 2 a wrong command line; 3 (make, edit, convert) the image was
written, but lost something a warning names: folders that could not be read are empty in
it, or part of a hybrid image's MBR/GPT could not be brought up to date; stopped by a
signal: 128 + its number: 129 SIGHUP, 130 Ctrl-C (SIGINT), 141 SIGPIPE, 143 SIGTERM, 153
SIGXFSZ.

Examples:
  voluminar-cli make -o photos.iso ~/Pictures/2024
  voluminar-cli make -o disc.cue --volume-id BACKUP --iso-level 2 ~/project/
  voluminar-cli audio -o mix.cue intro.wav song.mp3
  voluminar-cli extract --wav mix.cue -C tracks
  voluminar-cli devices
  voluminar-cli disc /dev/sr0
  voluminar-cli burn /dev/sr0 disc.iso --verify
)";

}  // namespace

// Parsing and working are two separate steps. While parsing, the chosen subcommand's callback does
// no work but stores it in run; the work starts further down, once the signal handlers and the
// interaction exist.
int main(int argc, char** argv) {
  using namespace voluminar::cli;
  voluminar::PreferHugeHeapPages();
  // The terminal's character set decides how names are escaped when shown; names are UTF-8.
  std::setlocale(LC_CTYPE, "");

  CLI::App app{kDescription, kProgramName};
  app.footer(kFooter);
  app.set_version_flag("--version", std::string(kProgramName) + " " + kProgramVersion);
  // Makes a command line without a subcommand a parse error, so the code after the try block is
  // reached with a command chosen and run set.
  app.require_subcommand(1);

  // The subcommands keep a reference to this object and assign to it during parse, so it has to be
  // declared before them and stay in scope until the work is done.
  CommandRun run;
  AddMakeCommand(app, run);
  AddAudioCommand(app, run);
  AddInfoCommand(app, run);
  AddLsCommand(app, run);
  AddExtractCommand(app, run);
  AddConvertCommand(app, run);
  AddEditCommand(app, run);
  AddMediumCommand(app, run);
  AddDevicesCommand(app, run);
  AddDiscCommand(app, run);
  AddBackupCommand(app, run);
  AddCaptureBootCommand(app, run);
  AddBurnCommand(app, run);
  AddEraseCommand(app, run);
  AddDriveCommands(app, run);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and version are "errors" that exit with 0.
    return app.exit(error) == 0 ? kExitOk : kExitUsage;
  }

  // Installed after parsing, so help, version and usage errors end without them, but before run,
  // which may leave half-written output to clean up.
  InstallStopSignalHandlers();
  TerminalInteraction interaction(ProcessStreams());
  const int status = run(interaction);
  // Closes the progress display before the message below can be printed.
  interaction.EndProgress();
  // A command a signal cut short ends with the shell's status for that signal, whatever
  // failure the signal caused on its way (a write to a closed pipe, a file grown too big).
  const int signal = StopSignal();
  // Work that finished keeps its 0 even when a signal came in late. Otherwise the signal decides:
  // a command that returns 1 after Ctrl-C (SIGINT, number 2) ends with 128 + 2 = 130. A failure
  // without a signal passes through unchanged.
  if (status == kExitOk || signal == 0) return status;
  interaction.Information("stopped by " + StopSignalReason(signal));
  return StatusForSignal(signal);
}
