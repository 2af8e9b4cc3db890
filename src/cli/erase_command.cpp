/*
 * Quick-erases the rewritable disc in a recorder once a yes/no question has been answered with
 * yes. AddEraseCommand declares the arguments and leaves the work in run; when that is called,
 * RunErase opens the drives, finds and selects the device, asks, and only then starts the erase.
 * The answer comes from the interaction it is handed, so --yes works by handing it one with a
 * preset answer, not by skipping the question.
 */
#include "cli/erase_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/drive_session.h"
#include "cli/terminal_burn_log.h"
#include "cli/terminal_interaction.h"
#include "core/drive/cd_lib.h"

namespace voluminar::cli {
namespace {

struct EraseOptions {
  DriveOptions drive;
  std::string device;
  bool yes = false;
};

constexpr const char* kEraseFooter = R"(A quick erase blanks only the disc's table of contents and the start of its
first track, so that the disc takes a new burn; the data itself is overwritten by
the next burn. Only rewritable discs (CD-RW,
DVD+RW) can be erased: a CD-R or DVD+R, a write-protected disc or an empty drive
is refused with the reason, and the tray stays where it was. The command asks
before it erases (--yes answers yes; without a terminal the answer is no). The
drive may take minutes; the tray opens at the end of an erase the drive took.

Exit status: 0 erased; 1 not erased (the answer was no, or the drive refused or
holds no disc); 2 a wrong command line.

Examples:
  voluminar-cli erase /dev/sr0
  voluminar-cli erase 0 --yes
  voluminar-cli medium create rw.medium --type cd-rw
  voluminar-cli erase --emulated rw.medium rw.medium -y
)";

int RunErase(const EraseOptions& options, TerminalInteraction& interaction) {
  const std::unique_ptr<TCDLib> drives = OpenDrives(options.drive, interaction, false);
  if (!drives) return kExitFailed;
  const TDeviceEntry* drive = FindDevice(*drives, options.device, interaction);
  if (drive == nullptr) return kExitFailed;
  drives->SelectDevice(drive);
  // Anything but Yes ends here with the failure status, before the log is attached or the drive is
  // told to erase.
  if (interaction.AskYesNo("Voluminar will erase all data in the Disc, are you sure?") != Answer::Yes) {
    interaction.Information("nothing was erased");
    return kExitFailed;
  }
  // The drive layer gets the address of this local, so it has to be attached before QuickErase and
  // live until that call returns.
  TerminalBurnLog log(interaction);
  drives->SetBurnLog(&log);
  if (drives->QuickErase()) {
    log.AddLog(LogKind::Information, "Quick erase finished successfully");
    return kExitOk;
  }
  log.AddLog(LogKind::Error, "Quick erase finished with error");
  return kExitFailed;
}

}  // namespace

CLI::App* AddEraseCommand(CLI::App& app, CommandRun& run) {
  // Shared, because the parser writes into these fields after this function has returned, and the
  // stored work reads them later still.
  auto options = std::make_shared<EraseOptions>();
  CLI::App* command = app.add_subcommand("erase", "Quick-erase the rewritable disc in a drive");
  command->footer(std::string(kEraseFooter) + "\n" + kDriveOptionsHelp);
  command->add_option("DEVICE", options->device, "The recorder")->required()->type_name("");
  command->add_flag("-y,--yes", options->yes, "Erase without asking");
  AddDriveOptions(*command, options->drive);
  // One medium an --emulated, so that DEVICE may follow it.
  command->get_option("--emulated")->allow_extra_args(false);
  // Runs when the subcommand has been parsed and only stores the work. run is held by reference,
  // so the caller's variable must outlive the parsing.
  command->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) {
      if (!options->yes) return RunErase(*options, terminal);
      QuestionPolicy policy;
      policy.preset = Answer::Yes;
      policy.source = "--yes";
      // Stands in for terminal during this run; it is a local of the stored work, so it lives
      // until RunErase returns.
      TerminalInteraction answering(ProcessStreams(), policy);
      return RunErase(*options, answering);
    };
  });
  return command;
}

}  // namespace voluminar::cli
