/*
 * Copies a boot image into a file, either from a whole floppy disk or from the floppy image a
 * bootable CD emulates. AddCaptureBootCommand sees to it that exactly one of the two sources is
 * named, then stores the work in run. RunCaptureBoot checks the output name and picks the source:
 * a floppy device goes straight to CaptureFloppyBootImage, while an optical drive is opened,
 * selected and held as a long operation around ExtractBootImage. Both ways end in Finish, which
 * chooses the exit status.
 */
#include "cli/capture_boot_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/drive_session.h"
#include "cli/output_check.h"
#include "cli/terminal_interaction.h"
#include "core/boot/capture_floppy.h"
#include "core/drive/cd_lib.h"

namespace voluminar::cli {
namespace {

// At most one of device and floppy is filled after parsing. RunCaptureBoot takes an empty floppy
// to mean the optical drive.
struct CaptureBootOptions {
  DriveOptions drive;
  std::string device;  // a CD drive
  std::string floppy;  // a floppy disk's device
  std::string output;
};

constexpr const char* kCaptureBootFooter = R"(With --floppy, the whole disk in DEVICE (/dev/fd0, or a removable block device
such as a USB floppy drive) is copied sector by sector into OUT. Otherwise DEVICE is
an optical drive holding a bootable CD: the floppy image (1.2, 1.44 or 2.88 MB)
that the default entry of its El Torito boot catalog emulates is copied into OUT.
A CD whose default entry boots without emulation, or from a hard-disk image, has
no floppy image to take. A read that fails stops the copy: OUT is replaced only
by a whole image, and an existing OUT stays as it was otherwise.

Exit status: 0 captured; 1 not captured (the message says why); 2 a wrong command
line; 130 interrupted.

Examples:
  voluminar-cli capture-boot --floppy /dev/fd0 -o floppy.btf
  voluminar-cli capture-boot /dev/sr0 -o boot.btf
  voluminar-cli medium create boot.medium --type cd-rom --from bootable.iso
  voluminar-cli capture-boot --emulated boot.medium boot.medium -o boot.btf
)";

// The engine's progress bar on the terminal's.
class TerminalGauge final : public Gauge {
 public:
  explicit TerminalGauge(TerminalInteraction& interaction) : interaction_(interaction) {}
  void SetPosition(int percent) override { interaction_.Progress(percent); }

 private:
  TerminalInteraction& interaction_;
};

// The progress bar is ended first, before any closing message. A cancelled copy is recognised
// ahead of the error count, so it gives 130 and its own message even if no error was reported.
int Finish(bool captured, int errorsBefore, TerminalInteraction& interaction) {
  interaction.EndProgress();
  if (captured) return kExitOk;
  if (interaction.Cancelled()) {
    interaction.Information("stopped; no image was written");
    return kExitInterrupted;
  }
  // The facade gives up silently when the drive holds no disc.
  if (interaction.ErrorCount() == errorsBefore) interaction.Error("No disc in the drive.");
  return kExitFailed;
}

int RunCaptureBoot(const CaptureBootOptions& options, TerminalInteraction& interaction) {
  if (!OutputMayBeWritten(options.output, interaction)) return kExitFailed;
  TerminalGauge bar(interaction);
  const int errorsBefore = interaction.ErrorCount();
  // This way needs no TCDLib, so the drive options have no effect with --floppy.
  if (!options.floppy.empty())
    return Finish(CaptureFloppyBootImage(options.output, options.floppy, bar, interaction), errorsBefore, interaction);

  const std::unique_ptr<TCDLib> drives = OpenDrives(options.drive, interaction, false);
  if (!drives) return kExitFailed;
  const TDeviceEntry* drive = FindDevice(*drives, options.device, interaction);
  if (drive == nullptr) return kExitFailed;
  drives->SelectDevice(drive);
  // The token must stay in a named variable: it is then held until the function returns, which
  // covers the whole extraction. Without one the command fails before anything is read.
  const auto token = drives->BeginLongOperation();
  if (!token) return kExitFailed;
  return Finish(drives->ExtractBootImage(options.output, bar), interaction.ErrorCount(), interaction);
}

}  // namespace

CLI::App* AddCaptureBootCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<CaptureBootOptions>();
  CLI::App* command =
      app.add_subcommand("capture-boot", "Copy a boot image from a bootable floppy disk or a bootable CD");
  command->footer(std::string(kCaptureBootFooter) + "\n" + kDriveOptionsHelp);
  CLI::Option* device = command->add_option("DEVICE", options->device, "The optical drive")->type_name("");
  CLI::Option* floppy =
      command->add_option("--floppy", options->floppy, "Copy the whole floppy disk in this device")->type_name("DEVICE");
  // In CLI11 an exclusion works both ways, so the pair is refused whichever is typed first.
  device->excludes(floppy);
  command->add_option("-o,--output", options->output, "The boot image file to write")->required()->type_name("OUT");
  AddDriveOptions(*command, options->drive);
  // DEVICE is optional here, so a medium list must not swallow it.
  command->get_option("--emulated")->allow_extra_args(false);
  command->callback([options, device, floppy, &run] {
    // The exclusion rules out both sources but not neither, and DEVICE cannot be marked required
    // because --floppy replaces it. Throwing here, while parsing is still going on, makes the
    // omission a command line error and leaves run unset.
    if (device->count() == 0 && floppy->count() == 0)
      throw CLI::RequiredError("DEVICE or --floppy DEVICE");
    run = [options](TerminalInteraction& terminal) { return RunCaptureBoot(*options, terminal); };
  });
  return command;
}

}  // namespace voluminar::cli
