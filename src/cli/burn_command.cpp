/*
 * Writes an image onto the disc in a drive, reporting progress and the result on the terminal.
 * AddBurnCommand declares the options and checks the image's name and the speed during parsing;
 * its callback stores the work in run, which ends up in RunBurn. There the drive is selected, the
 * log is attached, the speed is requested, and TCDLib::BurnImage does the burn with the chosen
 * switches. TerminalBurnLog and TerminalGauge carry the engine's messages and percentages to the
 * same TerminalInteraction, which also tells a cancelled burn from a failed one.
 */
#include "cli/burn_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/drive_session.h"
#include "cli/terminal_burn_log.h"
#include "cli/terminal_interaction.h"
#include "core/burn/burn_image.h"
#include "core/burn/write_speeds.h"
#include "core/drive/cd_lib.h"

namespace voluminar::cli {
namespace {

// The defaults are what a bare 'burn DEVICE IMAGE' gets: the drive's fastest speed and a real
// write, track at once, with no verification and no eject. The yes field is read by the stored
// work to choose the interaction; RunBurn does not look at it.
struct BurnCommandOptions {
  DriveOptions drive;
  std::string device;
  std::string image;
  int speed = 0;
  bool testWrite = false;
  bool verify = false;
  bool eject = false;
  bool yes = false;
  bool discAtOnce = false;
};

constexpr const char* kBurnFooter = R"(IMAGE: an .iso (one Mode 1 track), a .bin (raw 2352-byte sectors when it starts
with the sync pattern, Mode 1 or Mode 2 as its first header says, else 2048-byte
blocks; the command asks which it takes, and --yes answers yes), or a .cue sheet
with its BINARY data files (data, audio and mixed tracks; one session), read as
'info' reads it: text lines are passed over, and INDEX 00 or PREGAP set the pause
in front of an audio track (a gap in the file that holds sound is burned as the first
sectors of its track instead, so none of it is lost). A refused sheet is named with the line and why. Raw
Mode 2 sectors are written whole, each with its own sub-header. The disc must be
blank and larger than the image; a DVD takes no audio or Mode 2 (2336) tracks. Each track is written at once and
closed, then the session, which closes the disc. A rewritable disc that holds
data is made blank again with 'voluminar-cli erase'.

--dao writes a .cue sheet Disc-At-Once (session at once) on a CD: the whole
session in one pass, each gap exactly as the sheet has it (INDEX 00 sound from its
file, PREGAP as silence, none where it has none: gapless), the first track behind
the 2 seconds every disc has there, and the sheet's TITLE and PERFORMER lines as
CD-TEXT in the lead-in (ISO 8859-1; other characters become '?'). Without --dao a
sheet is written track at once, as above. A recorder that does not write
Disc-At-Once is named with the drive's reason.

--speed N asks for N x (176.5 kB/s each); 0, or no --speed, for the drive's
fastest. The speed the drive took is reported as the largest of 2, 4, 8, 12 ...
40, 48 ... 80x not above it. --test goes through the whole burn with the laser off: the
disc stays blank. --verify reads the written tracks back and compares them with
the image, byte for byte for data, sample for sample for audio. The tray is
unlocked on every way out; it opens at the end only with --eject, and only after
a burn that began writing: a burn refused before (not a blank disc, too small...)
leaves it where it was. A disc that cannot be written (write protected, a write
error) ends the burn at once with the drive's reason.

A drive serves one burn, erase, backup or boot image capture at a time: while
another program uses it, the command is refused at once.

Ctrl-C stops the burn between two writes: the tracks written stay on the disc,
the last one open.

Exit status: 0 written (and, with --verify, the same as the image); 1 not written,
or different (the message says why); 2 a wrong command line; 130 interrupted.

Examples:
  voluminar-cli burn /dev/sr0 disc.iso
  voluminar-cli burn /dev/sr0 mixed.cue --speed 16 --verify --eject
  voluminar-cli burn /dev/sr0 album.cue --dao
  voluminar-cli burn 0 disc.iso --test
  voluminar-cli medium create blank.medium --type cd-r
  voluminar-cli burn --emulated blank.medium blank.medium disc.iso
)";

// The engine's progress bar on the terminal's.
class TerminalGauge final : public Gauge {
 public:
  // Holds a reference, so the interaction must outlive the gauge; in RunBurn the gauge is a local
  // and the interaction belongs to the caller.
  explicit TerminalGauge(TerminalInteraction& interaction) : interaction_(interaction) {}
  void SetPosition(int percent) override { interaction_.Progress(percent); }

 private:
  TerminalInteraction& interaction_;
};

// Asks for the speed and says which one the drive took; the burn goes on either way.
void SetSpeed(TCDLib& drives, int speed, BurnLog& log) {
  // The result is the speed the drive took, or -1 when it could not be set. A failure is logged as
  // information, not as an error, and nothing is returned, so RunBurn goes on to the burn in both
  // cases.
  const int now = drives.SetWriteSpeed(speed);
  if (now == -1) {
    log.AddLog(LogKind::Information, "Set write speed failed");
    return;
  }
  char line[64];
  // The speed is rounded down to the table before it is printed, so the number shown can be lower
  // than the one SetWriteSpeed returned. The buffer easily holds the fixed text and an int.
  std::snprintf(line, sizeof line, "Write speed was setted at %dx", burn::TableSpeedAtMost(now));
  log.AddLog(LogKind::Information, line);
}

int RunBurn(const BurnCommandOptions& options, TerminalInteraction& interaction) {
  const std::unique_ptr<TCDLib> drives = OpenDrives(options.drive, interaction, false);
  if (!drives) return kExitFailed;
  const TDeviceEntry* drive = FindDevice(*drives, options.device, interaction);
  if (drive == nullptr) return kExitFailed;
  // Neither SetWriteSpeed nor BurnImage is told which drive to use, so the selection has to come
  // before both.
  drives->SelectDevice(drive);
  TerminalBurnLog log(interaction);
  // The engine gets the address of a local: log has to stay in scope until BurnImage has returned,
  // as does bar, which is passed by reference.
  drives->SetBurnLog(&log);
  TerminalGauge bar(interaction);

  SetSpeed(*drives, options.speed, log);
  log.AddLog(LogKind::Information, "Starting burning progress ...");
  BurnOptions burn;
  burn.testWrite = options.testWrite;
  burn.verify = options.verify;
  burn.eject = options.eject;
  burn.discAtOnce = options.discAtOnce;
  // Blocks until the burn has ended. A refusal, a write error and a Ctrl-C all come back as false
  // and are told apart below.
  const bool burned = drives->BurnImage(options.image, bar, burn);
  interaction.EndProgress();
  // A test write that went through counts as burned and exits with 0; the extra line tells the
  // user that the disc holds nothing new.
  if (burned) {
    log.AddLog(LogKind::Information, "Burning progress finished");
    if (options.testWrite) interaction.Information("test write: nothing was recorded");
    return kExitOk;
  }
  log.AddLog(LogKind::Error, "Burning progress failed");
  // The cancelled state is looked at only after a failure, so a Ctrl-C that did not stop the burn
  // does not turn a finished disc into status 130.
  return interaction.Cancelled() ? kExitInterrupted : kExitFailed;
}

}  // namespace

CLI::App* AddBurnCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<BurnCommandOptions>();
  CLI::App* command = app.add_subcommand("burn", "Write an .iso, .bin or cue/bin image onto a blank CD or DVD");
  command->footer(std::string(kBurnFooter) + "\n" + kDriveOptionsHelp);
  command->add_option("DEVICE", options->device, "The recorder")->required()->type_name("");
  command->add_option("IMAGE", options->image, "The image to write: NAME.iso, NAME.bin or NAME.cue")
      ->required()
      ->type_name("")
      ->check(CLI::ExistingFile)
      ->check(CLI::Validator(
          [](std::string& name) -> std::string {
            // Everything from the last dot on is the extension: 'My.Disc.ISO' gives '.ISO', which
            // the loop turns into '.iso'. A name without a dot gives an empty extension and is
            // refused.
            const std::size_t dot = name.rfind('.');
            std::string extension = dot == std::string::npos ? "" : name.substr(dot);
            // Changes A to Z alone, by arithmetic and not through the locale: 'I' (73) becomes 73
            // - 65 + 97 = 105, 'i'. The name itself is left as typed, since the lambda works on a
            // copy of its end.
            for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            // For a CLI11 validator an empty string means accepted; any other text is the error
            // shown to the user.
            if (extension == ".iso" || extension == ".bin" || extension == ".cue") return {};
            return "an image is an .iso, a .bin or a .cue: " + name;
          },
          "", "image kind"));
  // Both ends of the range are allowed. A value outside it, such as -1 or 372, is refused while
  // the command line is parsed, so no drive is touched.
  command->add_option("--speed", options->speed, "Write speed in x; 0 = the drive's fastest")
      ->type_name("N")
      ->check(CLI::Range(0, 371));
  command->add_flag("--test", options->testWrite, "Test write: go through the burn with the laser off");
  command->add_flag("--verify", options->verify, "Read the written tracks back and compare them with the image");
  command->add_flag("--eject", options->eject, "Open the tray at the end");
  command->add_flag("--dao", options->discAtOnce,
                    "Disc-At-Once: a .cue sheet in one pass, with its exact gaps and CD-TEXT");
  command->add_flag("-y,--yes", options->yes, "Answer yes to the question how a .bin is read");
  AddDriveOptions(*command, options->drive);
  // One medium an --emulated, so that DEVICE may follow it.
  command->get_option("--emulated")->allow_extra_args(false);
  // Runs during parsing and just stores the work. It keeps a reference to run, which therefore has
  // to live until parsing is over, while options is shared and stays alive with the stored
  // function.
  command->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) {
      if (!options->yes) return RunBurn(*options, terminal);
      QuestionPolicy policy;
      policy.preset = Answer::Yes;
      policy.source = "--yes";
      // A local that outlives the RunBurn call it is passed to, so the log and the gauge made
      // there can safely keep references to it.
      TerminalInteraction answering(ProcessStreams(), policy);
      return RunBurn(*options, answering);
    };
  });
  return command;
}

}  // namespace voluminar::cli
