/*
 * Sends a single request to one drive: close the tray, open it, or set the write speed. The three
 * commands share one options type and PickDrive, which opens the drives, finds the one named by
 * DEVICE and selects it. The selection matters because the calls that follow take no drive
 * argument. The tray commands learn the outcome from the last command sent, and the speed command
 * from the returned value.
 */
#include "cli/drive_command.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/drive_session.h"
#include "cli/terminal_interaction.h"

namespace voluminar::cli {
namespace {

struct DriveCommandOptions {
  DriveOptions drive;
  std::string device;
  int speed = 0;
};

constexpr const char* kTrayFooter = R"(Exit status: 0 done; 1 the drive refused (a locked tray, a drive without a
motor) or could not be reached; 2 a wrong command line.

Examples:
  voluminar-cli eject /dev/sr0
  voluminar-cli load 0
)";

constexpr const char* kSpeedFooter = R"(N is the write speed in x (176.5 kB/s each, the CD speed unit); 0 asks for the
drive's fastest. The drive picks the nearest speed it has for the disc in it;
the speed it then reports is printed.

Exit status: 0 set; 1 the drive refused or could not be reached; 2 a wrong
command line.

Examples:
  voluminar-cli speed /dev/sr0 8
  voluminar-cli medium create blank.medium --type cd-r
  voluminar-cli speed --emulated blank.medium blank.medium 0
)";

// Opens the drives and picks the one the options name; nullptr after the message.
const TDeviceEntry* PickDrive(const DriveCommandOptions& options, TerminalInteraction& interaction,
                              std::unique_ptr<TCDLib>& drives) {
  // The caller owns the opened drives through this reference, because the returned entry belongs
  // to their device list and must not outlive them.
  drives = OpenDrives(options.drive, interaction, false);
  if (!drives) return nullptr;
  const TDeviceEntry* drive = FindDevice(*drives, options.device, interaction);
  // LoadEject and SetWriteSpeed act on the selected drive, so this has to happen before either is
  // called.
  if (drive != nullptr) drives->SelectDevice(drive);
  return drive;
}

int RunTray(const DriveCommandOptions& options, bool load, TerminalInteraction& interaction) {
  std::unique_ptr<TCDLib> drives;
  if (PickDrive(options, interaction, drives) == nullptr) return kExitFailed;
  // Send nothing else to the drive between this call and the check below: LastCommandWentWell sees
  // just the latest outcome.
  drives->LoadEject(load);
  // The facade passes no result on; the drive's answer to the one command it sent tells.
  if (!LastCommandWentWell(*drives)) {
    interaction.Error(load ? "The drive did not close its tray." : "The drive did not open its tray (is it locked?).");
    return kExitFailed;
  }
  return kExitOk;
}

int RunSpeed(const DriveCommandOptions& options, TerminalInteraction& interaction) {
  std::unique_ptr<TCDLib> drives;
  if (PickDrive(options, interaction, drives) == nullptr) return kExitFailed;
  const int now = drives->SetWriteSpeed(options.speed);
  // A negative value means the speed was refused. Any other is the speed now in force, which may
  // differ from the one asked for, so it is this value that gets printed.
  if (now < 0) {
    interaction.Error("The drive did not take the write speed.");
    return kExitFailed;
  }
  // std::endl flushes, so the stream test on the next line also catches a write that failed late.
  std::cout << "Write speed: " << now << "x" << std::endl;
  return std::cout ? kExitOk : kExitFailed;
}

// Builds `load` or `eject`, which differ in name, help text and the load flag. Each call makes its
// own options, so the two commands do not share a DEVICE value.
CLI::App* AddTrayCommand(CLI::App& app, CommandRun& run, bool load) {
  auto options = std::make_shared<DriveCommandOptions>();
  CLI::App* command = app.add_subcommand(load ? "load" : "eject", load ? "Close a drive's tray" : "Open a drive's tray");
  command->footer(std::string(kTrayFooter) + "\n" + kDriveOptionsHelp);
  command->add_option("DEVICE", options->device, "The drive")->required()->type_name("");
  AddDriveOptions(*command, options->drive);
  // load is copied into the closures because the parameter is gone by the time they run; run is
  // held by reference and must outlive the parsing.
  command->callback([options, load, &run] {
    run = [options, load](TerminalInteraction& terminal) { return RunTray(*options, load, terminal); };
  });
  return command;
}

}  // namespace

void AddDriveCommands(CLI::App& app, CommandRun& run) {
  AddTrayCommand(app, run, true);
  AddTrayCommand(app, run, false);

  auto options = std::make_shared<DriveCommandOptions>();
  CLI::App* speed = app.add_subcommand("speed", "Set a drive's write speed and show the one it took");
  speed->footer(std::string(kSpeedFooter) + "\n" + kDriveOptionsHelp);
  speed->add_option("DEVICE", options->device, "The drive")->required()->type_name("");
  // A value outside 0 to 371 is refused during parsing, so RunSpeed does not check the range
  // again.
  speed->add_option("N", options->speed, "Write speed in x; 0 = the fastest")
      ->required()
      ->type_name("")
      ->check(CLI::Range(0, 371));
  AddDriveOptions(*speed, options->drive);
  speed->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) { return RunSpeed(*options, terminal); };
  });
}

}  // namespace voluminar::cli
