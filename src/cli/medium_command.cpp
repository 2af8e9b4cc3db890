/*
 * Builds the `medium` command with its `create` and `show` subcommands and does their work.
 * Parsing fills one MediumOptions, and the chosen subcommand's callback only stores a closure in
 * run, to be called later with a terminal. Creating goes from checked options to a Medium in
 * memory, then through the checks on the output name, and writes the file last, so a refused
 * request leaves an existing file as it was. Showing reads a medium file whole before it prints
 * the drive, disc, tracks and faults.
 */
#include "cli/medium_command.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/output_check.h"
#include "cli/terminal_interaction.h"
#include "cli/terminal_text.h"
#include "core/drive/emulated_disc.h"
#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "core/platform/same_file.h"

namespace voluminar::cli {
namespace {

// Filled by either subcommand; `show` uses only file. An empty type or from means the option was
// not given, and minutes and blocks are optional for the same reason.
struct MediumOptions {
  std::string file;
  std::string type;
  std::optional<uint32_t> minutes;
  std::optional<uint32_t> blocks;
  std::string from;
  bool reader = false;
  bool force = false;
};

constexpr const char* kMediumDescription = "Make and show the medium files of emulated drives";

constexpr const char* kMediumFooter = R"(An emulated drive answers as a real recorder would, with the disc a small text
file describes: its type, capacity, status, tray, tracks and their data files, and
faults to inject. The file is rewritten after every command that changes the disc,
so a disc burned on it stays burned. Give it to other commands with --emulated FILE
or in VOLUMINAR_EMULATED (several files separated by ':').

Examples:
  voluminar-cli medium create blank.medium --type cd-r --minutes 74
  voluminar-cli medium create rw.medium --type dvd+rw
  voluminar-cli medium create disc.medium --type cd-rom --from disc.iso
  voluminar-cli medium create mixed.medium --from mixed.cue
  voluminar-cli medium show disc.medium
)";

constexpr const char* kCreateFooter = R"(TYPE: none (an empty drive), cd-rom, cd-r, cd-rw, dvd-rom, dvd+r, dvd+rw, dvd-r.
A blank disc is made unless --from names an image; a CD-ROM or DVD-ROM is made from
one (an .iso, or a .cue sheet with its data files, which stay where they are and are
never written). Without --type, an image over 80 minutes (360,000 blocks) makes a
DVD-ROM. Blank discs hold 80 minutes (CD) or 4.7 GB (DVD) unless told otherwise.

FILE is not replaced when it exists (it may hold a disc burned on it) unless --force is
given, and never when it is the --from image or one of its data files. It may not lie in
/dev, /proc or /sys.

Exit status: 0 made; 1 it could not be made; 2 a wrong command line.

Examples:
  voluminar-cli medium create blank.medium --type cd-r
  voluminar-cli medium create disc.medium --from disc.cue
)";

// The match is exact, case included, against the names MediumTypeName gives, which are also the
// ones `show` prints. The list is written out by hand, so a type missing from it is unknown to
// --type.
std::optional<MediumType> TypeNamed(const std::string& name) {
  for (MediumType type : {MediumType::None, MediumType::CdRom, MediumType::CdR, MediumType::CdRw, MediumType::DvdRom,
                          MediumType::DvdPlusR, MediumType::DvdPlusRw, MediumType::DvdMinusR})
    if (name == MediumTypeName(type)) return type;
  return std::nullopt;
}

// False, after an error saying why, when the medium file must not be written where it would be.
bool MayWriteMediumFile(const MediumOptions& options, const Medium& medium, TerminalInteraction& interaction) {
  // --force does not waive this check or the next; it lifts only the last one, that the file
  // exists.
  if (!OutputMayBeWritten(options.file, interaction)) return false;
  // The disc reads these files where they are; a medium file over one would leave a disc
  // whose data is its own description.
  FileSet read({options.from});
  // A .cue sheet and the data files it names are different files, so the tracks' files join the
  // --from image in the set.
  for (const MediumTrack& track : medium.tracks) read.Add(ResolveDataFile(options.file, track.dataFile));
  if (const std::string image = read.Find(options.file); !image.empty()) {
    interaction.Error("'" + options.file + "' is the image the disc is made from ('" + image +
                      "'); the medium file needs a name of its own.");
    return false;
  }
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // existing. With the error_code, a failed lookup gives a status instead of an exception.
  if (!options.force && std::filesystem::exists(std::filesystem::symlink_status(options.file, error))) {
    interaction.Error("'" + options.file + "' exists already, and may hold a disc burned on it; --force replaces it.");
    return false;
  }
  return true;
}

// Contradictory or incomplete options return kExitUsage before any image is read or output name
// checked; trouble after that returns kExitFailed.
int RunCreate(const MediumOptions& options, TerminalInteraction& interaction) {
  std::optional<MediumType> type;
  if (!options.type.empty()) {
    type = TypeNamed(options.type);
    if (!type) {
      interaction.Error("Unknown medium type '" + options.type + "'.");
      return kExitUsage;
    }
  }
  try {
    Medium medium;
    if (!options.from.empty()) {
      if (options.minutes || options.blocks) {
        interaction.Error("--minutes and --blocks are for blank discs; a disc made --from an image is as large as it.");
        return kExitUsage;
      }
      // type may still be empty here, which leaves the choice to the image's size: the limit is 80
      // minutes * 60 seconds * 75 blocks = 360,000 blocks.
      medium = MakePressedMedium(options.file, options.from, type);
    } else {
      if (!type) {
        interaction.Error("Say which disc to make: --type TYPE, or --from IMAGE.");
        return kExitUsage;
      }
      if (IsPressed(*type)) {
        interaction.Error("A " + options.type + " is pressed, not blank: make it --from an image.");
        return kExitUsage;
      }
      if (options.minutes && !IsCd(*type)) {
        interaction.Error("--minutes is for CDs.");
        return kExitUsage;
      }
      // A capacity of 0 means no size was given, so the type's default applies. blocks is taken
      // after minutes and wins when both are given: --minutes 74 --blocks 1000 makes a disc of
      // 1000 blocks.
      uint32_t capacity = 0;
      if (options.minutes) capacity = CdCapacityForMinutes(*options.minutes);
      if (options.blocks) capacity = *options.blocks;
      medium = MakeBlankMedium(*type, capacity);
    }
    // Set only now, because either branch above replaces the whole Medium.
    if (options.reader) medium.drive = DriveModel::Reader;
    // Needs the finished medium, whose tracks name the data files to protect. The error has been
    // shown by then, so only the status is left to return.
    if (!MayWriteMediumFile(options, medium, interaction)) return kExitFailed;
    WriteMediumFile(options.file, medium);
  } catch (const std::exception& error) {
    interaction.Error(error.what());
    return kExitFailed;
  }
  return kExitOk;
}

int RunShow(const MediumOptions& options, TerminalInteraction& interaction) {
  Medium medium;
  try {
    medium = ReadMediumFile(options.file);
  } catch (const std::exception& error) {
    interaction.Error(error.what());
    return kExitFailed;
  }
  const bool utf8 = LocaleIsUtf8();
  std::ostream& out = std::cout;
  out << "Medium file: " << TerminalText(options.file, utf8) << "\n"
      << "Drive:       " << (medium.drive == DriveModel::Recorder ? "recorder" : "reader") << "\n"
      << "Tray:        " << (medium.trayOpen ? "open" : "closed") << (medium.locked ? ", locked" : "") << "\n"
      << "Disc:        " << MediumTypeName(medium.type);
  // An empty drive has no status or capacity to print, so its line ends after the type.
  if (medium.type != MediumType::None) {
    out << ", " << DiscStatusName(medium.status) << ", " << medium.capacity << " blocks";
    if (!medium.tracks.empty())
      out << " (" << RecordedEnd(medium) << " used, " << medium.closedSessions << " session"
          << (medium.closedSessions == 1 ? "" : "s") << " closed)";
  }
  out << "\n";
  for (const MediumTrack& track : medium.tracks) {
    // End() is one past the last block: a track of 1000 blocks from 0 shows as 0..999 (1000). An
    // empty track shows its start twice, since End() - 1 would fall before it. The extra space
    // lines up one-digit numbers with two-digit ones.
    out << "Track " << (track.number < 10 ? " " : "") << track.number << ":    session " << track.session << ", "
        << SectorModeName(track.mode) << ", blocks " << track.start << ".." << (track.length ? track.End() - 1 : track.start)
        << " (" << track.length << ")" << (track.open ? ", open" : "") << ", " << track.sectorSize
        << "-byte sectors in " << TerminalText(track.dataFile, utf8) << " from byte " << track.offset << "\n";
  }
  const MediumFaults& faults = medium.faults;
  // Each fault prints only when it is set, so a disc without faults ends after its tracks.
  if (faults.alwaysNotReady) out << "Fault:       never ready\n";
  if (faults.notReadyCount) out << "Fault:       not ready for " << faults.notReadyCount << " more commands\n";
  for (const BlockRange& r : faults.unreadable) out << "Fault:       blocks " << r.first << ".." << r.last << " unreadable\n";
  for (const BlockRange& r : faults.unwritable) out << "Fault:       blocks " << r.first << ".." << r.last << " unwritable\n";
  for (uint8_t opcode : faults.refusedOpcodes) {
    // Two digits and the closing null are enough for a uint8_t: 42 prints as 2A.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", opcode);
    out << "Fault:       opcode " << hex << " refused\n";
  }
  if (faults.delayMs) out << "Fault:       " << faults.delayMs << " ms per command\n";
  // Flushing makes a failed write, such as one to a full disk, show in the stream's state while
  // the exit status can still report it.
  out.flush();
  return out ? kExitOk : kExitFailed;
}

}  // namespace

// The callbacks and the closure in run share ownership of options, which keeps the fields bound
// below alive after this function returns. run is held by reference and must outlive the parse.
CLI::App* AddMediumCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<MediumOptions>();
  CLI::App* medium = app.add_subcommand("medium", kMediumDescription);
  medium->footer(kMediumFooter);
  medium->require_subcommand(1);

  CLI::App* create = medium->add_subcommand("create", "Make a medium file: a blank disc, or a pressed one from an image");
  create->footer(kCreateFooter);
  create->add_option("FILE", options->file, "The medium file to write")->required()->type_name("");
  create->add_option("--type", options->type, "The disc: none, cd-rom, cd-r, cd-rw, dvd-rom, dvd+r, dvd+rw, dvd-r")
      ->type_name("TYPE");
  create->add_option("--minutes", options->minutes, "A blank CD of this many minutes (default 80)")
      ->type_name("N")
      ->check(CLI::Range(1, 99));
  // The lower bound matters: RunCreate reads a capacity of 0 as no size given.
  create->add_option("--blocks", options->blocks, "A blank disc of this many blocks")
      ->type_name("N")
      ->check(CLI::Range(1u, kMaxMediumBlocks));
  create->add_option("--from", options->from, "A CD-ROM or DVD-ROM holding this .iso or .cue")->type_name("IMAGE");
  create->add_flag("--reader", options->reader, "A drive that reads but does not write");
  create->add_flag("--force", options->force, "Replace FILE when it exists (never the --from image itself)");
  // Runs during the parse, so it only records the work; options are read when run is called.
  create->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) { return RunCreate(*options, terminal); };
  });

  CLI::App* show = medium->add_subcommand("show", "Show what a medium file holds");
  // Bound to the same field as FILE of `create`; the two do not clash, as one subcommand is
  // required and no more are accepted.
  show->add_option("FILE", options->file, "The medium file")->required()->type_name("");
  show->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) { return RunShow(*options, terminal); };
  });
  return medium;
}

}  // namespace voluminar::cli
