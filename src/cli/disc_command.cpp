#include "cli/disc_command.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <vector>

#include "cli/drive_session.h"
#include "cli/terminal_interaction.h"
#include "core/drive/disc_info.h"

namespace voluminar::cli {
namespace {

struct DiscOptions {
  DriveOptions drive;
  std::string device;
};

constexpr const char* kDiscFooter = R"(Shows the disc's type as the burn window names it (taken from the disc itself: a
closed CD-R shows as CD-ROM), whether it is blank, the free blocks of its first
track (a blank disc's room; a written disc shows 0 on drives that cannot say), and
the tracks of its table of contents: number, first block, mode (the control
nibble: 4 data, 0 audio; 2 adds copying permitted, 1 pre-emphasis) and length in
blocks.

Exit status: 0 shown; 1 no disc, or the drive could not be asked; 2 a wrong
command line.

Examples:
  voluminar-cli disc /dev/sr0
  voluminar-cli medium create blank.medium --type cd-r
  voluminar-cli disc --emulated blank.medium blank.medium
)";

std::string ModeText(uint8_t control) { return (control & 0x04) != 0 ? "data" : "audio"; }

int RunDisc(const DiscOptions& options, TerminalInteraction& interaction) {
  const std::unique_ptr<TCDLib> drives = OpenDrives(options.drive, interaction, false);
  if (!drives) return kExitFailed;
  const TDeviceEntry* drive = FindDevice(*drives, options.device, interaction);
  if (drive == nullptr) return kExitFailed;
  drives->SelectDevice(drive);

  TDiscInfo info;
  if (!drives->GetDiscInfo(*drive, info)) {
    interaction.Error(info.DiscType == -1 ? "No disc in the drive (or one of a kind it does not name)."
                                          : "The drive did not say what disc it holds.");
    return kExitFailed;
  }
  const std::vector<TocTrack> tracks = ReadTocTracks(drives->Context(), *drive, IsDvdDiscType(info.DiscType));

  std::ostream& out = std::cout;
  out << "Disc type:   " << DiscTypeNames[static_cast<std::size_t>(info.DiscType)] << "\n"
      << "Blank:       " << (info.Blank ? "yes" : "no") << "\n"
      << "Free blocks: " << info.FreeBlocks << "\n"
      << "Tracks:      " << tracks.size() << "\n";
  for (const TocTrack& track : tracks)
    out << "  Track " << (track.number < 10 ? " " : "") << int(track.number) << ": start " << track.start << ", mode "
        << int(track.control) << " (" << ModeText(track.control) << "), length " << track.length << "\n";
  out.flush();
  return out ? kExitOk : kExitFailed;
}

}  // namespace

CLI::App* AddDiscCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<DiscOptions>();
  CLI::App* disc = app.add_subcommand("disc", "Show the disc in a drive: type, blank, free blocks, tracks");
  disc->footer(std::string(kDiscFooter) + "\n" + kDriveOptionsHelp);
  disc->add_option("DEVICE", options->device, "The drive")->required()->type_name("");
  AddDriveOptions(*disc, options->drive);
  disc->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) { return RunDisc(*options, terminal); };
  });
  return disc;
}

}  // namespace voluminar::cli
