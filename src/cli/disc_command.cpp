/*
 * Shows one disc in a fixed order of steps: open the drives, find and select the one DEVICE names,
 * ask for the disc's info, then read its tracks and CD-TEXT, and print at the end. The disc info
 * has to come first, because its type decides how the tracks are read and whether CD-TEXT is asked
 * for at all. Failures up to the disc info end the command with a message before anything is
 * printed. Missing CD-TEXT merely leaves the titles out.
 */
#include "cli/disc_command.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <vector>

#include "cli/drive_session.h"
#include "cli/terminal_interaction.h"
#include "cli/terminal_text.h"
#include "core/drive/disc_cd_text.h"
#include "core/drive/disc_info.h"
#include "core/platform/interaction.h"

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
blocks. A CD whose lead-in holds CD-TEXT, in a drive that gives it, shows its
album title and performer and each track's after it.

Exit status: 0 shown; 1 no disc, or the drive could not be asked; 2 a wrong
command line.

Examples:
  voluminar-cli disc /dev/sr0
  voluminar-cli medium create blank.medium --type cd-r
  voluminar-cli disc --emulated blank.medium blank.medium
)";

// Bit 2 of the control nibble decides and the other bits do not matter: 4 and 6 are data; 0, 1 and
// 2 are audio.
std::string ModeText(uint8_t control) { return (control & 0x04) != 0 ? "data" : "audio"; }

// "Title / Performer" as far as they are known; empty when neither is.
std::string TitleAndPerformer(const CdTextEntry& entry) {
  // A title alone is given without a slash, and a performer alone becomes "(no title) /
  // Performer", so the text after the slash is always the performer.
  if (entry.performer.empty()) return entry.title;
  return (entry.title.empty() ? std::string("(no title)") : entry.title) + " / " + entry.performer;
}

// Many drives do not give CD-TEXT: asked without a message.
CdTextContent DiscText(TCDLib& drives, const TDeviceEntry& drive, const TDiscInfo& info) {
  // DVDs and blank discs are not asked at all; the empty content makes the caller print no titles.
  if (IsDvdDiscType(info.DiscType) || info.Blank) return {};
  SilentInteraction silent;
  // Same transport and pause as the drive's own context, with just the interaction swapped, so a
  // refusal here shows no error to the user. Both locals need to live only until the read returns.
  MmcContext quiet{drives.Context().transport, silent, drives.Context().pause};
  return ReadDiscCdText(quiet, drive);
}

int RunDisc(const DiscOptions& options, TerminalInteraction& interaction) {
  const std::unique_ptr<TCDLib> drives = OpenDrives(options.drive, interaction, false);
  if (!drives) return kExitFailed;
  const TDeviceEntry* drive = FindDevice(*drives, options.device, interaction);
  if (drive == nullptr) return kExitFailed;
  drives->SelectDevice(drive);

  TDiscInfo info;
  if (!drives->GetDiscInfo(*drive, info)) {
    // A type of -1 is told apart from other failures to give the more helpful message. Returning
    // here also keeps that -1 from being used as an index into DiscTypeNames below.
    interaction.Error(info.DiscType == -1 ? "No disc in the drive (or one of a kind it does not name)."
                                          : "The drive did not say what disc it holds.");
    return kExitFailed;
  }
  const std::vector<TocTrack> tracks = ReadTocTracks(drives->Context(), *drive, IsDvdDiscType(info.DiscType));
  const CdTextContent text = DiscText(*drives, *drive, info);

  std::ostream& out = std::cout;
  out << "Disc type:   " << DiscTypeNames[static_cast<std::size_t>(info.DiscType)] << "\n"
      << "Blank:       " << (info.Blank ? "yes" : "no") << "\n"
      << "Free blocks: " << info.FreeBlocks << "\n"
      << "Tracks:      " << tracks.size() << "\n";
  if (const std::string album = TitleAndPerformer(text.album); !album.empty())
    out << "Album:       " << TerminalText(album) << "\n";
  for (const TocTrack& track : tracks) {
    out << "  Track " << (track.number < 10 ? " " : "") << int(track.number) << ": start " << track.start << ", mode "
        << int(track.control) << " (" << ModeText(track.control) << "), length " << track.length;
    // Position of the track in the text list, which starts at firstTrack: with firstTrack 1, track
    // 3 is at 2. The subtraction is unsigned and wraps for a track below firstTrack, hence the
    // comparison before the index is used. Tracks past the end of the list print without a title.
    const std::size_t at = static_cast<std::size_t>(track.number) - text.firstTrack;
    if (track.number >= text.firstTrack && at < text.tracks.size())
      if (const std::string title = TitleAndPerformer(text.tracks[at]); !title.empty()) out << ", " << TerminalText(title);
    out << "\n";
  }
  out.flush();
  return out ? kExitOk : kExitFailed;
}

}  // namespace

CLI::App* AddDiscCommand(CLI::App& app, CommandRun& run) {
  // Shared with both closures, since parsing fills it and the work reads it after this function
  // has returned.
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
