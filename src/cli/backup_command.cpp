/*
 * Copies the disc in a drive into an image file and turns the outcome into an exit status.
 * AddBackupCommand binds the command line to one shared BackupOptions; once parsing has filled it,
 * the subcommand's callback stores the work in run without starting it. RunBackup does that work
 * later: it checks the output name, opens the drives, selects the device and leaves the copying to
 * TCDLib::BackupDisc. The output check comes first, so a refused name ends the command before a
 * drive is opened.
 */
#include "cli/backup_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/drive_session.h"
#include "cli/output_check.h"
#include "cli/terminal_interaction.h"
#include "core/drive/cd_lib.h"

namespace voluminar::cli {
namespace {

// CLI11 writes into these fields by reference while it parses, after AddBackupCommand has
// returned. The shared pointer held by the callback, and then by run, keeps the object alive until
// the work is done.
struct BackupOptions {
  DriveOptions drive;
  std::string device;
  std::string output;
  bool ignoreErrors = false;
  bool yes = false;
};

constexpr const char* kBackupFooter = R"(A DVD, or a CD of one Mode 1 data track, becomes an .iso of 2048-byte blocks;
every other CD (several tracks, audio, Mode 2, CD-I, CD-ROM XA), or a data CD
written to a name ending in .cue or .bin, becomes a cue sheet with a .bin of raw
2352-byte sectors beside it. When OUT's extension does not fit the disc, the
command asks before it changes it (--yes answers yes; without a terminal the
answer is no).

A request the drive fails is read again block by block. A block that still
cannot be read, or a raw sector whose header or EDC does not check, stops the
backup, with its LBA. With --ignore-errors it is counted and filled instead:
zeros in an .iso or an audio track, an empty sector with a correct header, EDC
and ECC on a raw data track; every 100th bad block asks whether to go on, and
the end lists the filled LBAs and the files of the image that lie in them. Raw
sectors are kept as the drive gives them, unless it makes them up (a binary
address, no EDC/ECC): those are rebuilt. The outputs replace existing files only
once the whole disc was copied: a backup that fails or is interrupted writes
nothing.

Exit status: 0 copied; 1 not copied (the message says why); 2 a wrong command
line; 130 interrupted.

Examples:
  voluminar-cli backup /dev/sr0 -o disc.iso
  voluminar-cli backup /dev/sr0 -o mixed.cue --ignore-errors
  voluminar-cli medium create disc.medium --type cd-rom --from disc.iso
  voluminar-cli backup --emulated disc.medium disc.medium -o copy.iso
)";

int RunBackup(const BackupOptions& options, TerminalInteraction& interaction) {
  if (!OutputMayBeWritten(options.output, interaction)) return kExitFailed;
  const std::unique_ptr<TCDLib> drives = OpenDrives(options.drive, interaction, false);
  if (!drives) return kExitFailed;
  const TDeviceEntry* drive = FindDevice(*drives, options.device, interaction);
  if (drive == nullptr) return kExitFailed;
  drives->SelectDevice(drive);
  // Taken just before the copy, so that earlier errors do not count. If it is 0 here and 1
  // afterwards, the reason was already given and the general message is left out; if it is still
  // 0, that message is printed.
  const int errorsBefore = interaction.ErrorCount();
  const bool copied = drives->BackupDisc(options.output, options.ignoreErrors);
  interaction.EndProgress();
  // Success is tested before cancellation, so a Ctrl-C that comes too late to stop the copy still
  // gives status 0.
  if (copied) return kExitOk;
  if (interaction.Cancelled()) {
    interaction.Information("stopped; no image was written");
    return kExitInterrupted;
  }
  // The facade says nothing itself when the drive holds no disc, or a question was answered no.
  if (interaction.ErrorCount() == errorsBefore) interaction.Error("No image was written.");
  return kExitFailed;
}

}  // namespace

CLI::App* AddBackupCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<BackupOptions>();
  CLI::App* command = app.add_subcommand("backup", "Copy the disc in a drive into an .iso or a cue/bin image");
  command->footer(std::string(kBackupFooter) + "\n" + kDriveOptionsHelp);
  command->add_option("DEVICE", options->device, "The drive")->required()->type_name("");
  command->add_option("-o,--output", options->output, "The image to write: NAME.iso, or NAME.cue (with NAME.bin)")
      ->required()
      ->type_name("OUT");
  command->add_flag("--ignore-errors", options->ignoreErrors, "Replace unreadable blocks instead of stopping");
  command->add_flag("-y,--yes", options->yes, "Answer yes to the questions (a changed name, going on after errors)");
  AddDriveOptions(*command, options->drive);
  // One medium an --emulated, so that DEVICE may follow it.
  command->get_option("--emulated")->allow_extra_args(false);
  command->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) {
      if (!options->yes) return RunBackup(*options, terminal);
      QuestionPolicy policy;
      policy.preset = Answer::Yes;
      policy.source = "--yes";
      // Takes the place of the terminal for the whole run: questions, the error count and the
      // cancelled state all go through this one object.
      TerminalInteraction answering(ProcessStreams(), policy);
      return RunBackup(*options, answering);
    };
  });
  return command;
}

}  // namespace voluminar::cli
