/*
 * Saves an opened image under a new name, choosing between a copy of the data track's sectors and
 * a rebuilt file system. RunConvert opens the input into a TCindervale project and, for a data
 * image, asks RebuildReason whether anything rules out a plain copy. With no reason CopyTrack does
 * the work; otherwise missing file data is settled by TakeMissingFileData, the file system flags
 * are adjusted and SaveImage writes the result. Audio images skip that choice and go to SaveImage.
 * The project carries the state between the steps, so the reason must be worked out before its
 * flags are changed.
 */
#include "cli/convert_command.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/image_access.h"
#include "cli/shortened_names.h"
#include "cli/terminal_interaction.h"
#include "core/audio/audio_save_targets.h"
#include "core/boot/system_area_warning.h"
#include "core/writer/missing_file_data.h"
#include "core/writer/track_copy.h"

namespace voluminar::cli {
namespace {

// Each file system has two switches because there are three cases: add it, leave it out, or, with
// neither set, keep what the input has. Parsing refuses both switches of a pair together.
struct ConvertOptions {
  std::string input;
  std::string output;
  // Empty when --track was not given, which differs from any track number.
  std::optional<int> track;
  bool udf = false;
  bool noUdf = false;
  bool rockRidge = false;
  bool noRockRidge = false;
  bool ignoreErrors = false;
  bool rebuild = false;
};

constexpr const char* kConvertDescription =
    "Save an image (.iso, .cue/.bin, .toc, .nrg, .img) as a new .iso or .bin/.cue; audio images as .bin/.cue";

constexpr const char* kConvertFooter = R"(Copy or rebuild:
  When nothing asks for a change, the data track of IN is copied sector for sector, as
  bchunk or dd of the track gives it: its whole file system, boot records and system area
  (a hybrid image's MBR/GPT) as they are, damaged parts and a cut-short end included. A
  change rebuilds the file system, said in one line ("rebuilding the file system: --udf
  adds a UDF bridge"): --udf or --rock-ridge when IN has none, --no-udf or --no-rock-ridge
  when it has one, --ignore-errors when IN is cut short, --rebuild always, and a data track
  whose block numbers count from a point in front of it (a later session). `info IN` says
  which a convert does.

OUT:
  NAME.iso              a plain image of 2048-byte blocks: a copy holds the user data of
                        each sector of the track (a MODE1/2352 sector's bytes 16-2063, a
                        MODE2/2352 sector's 24-2071).
  any other name        NAME.bin with its cue sheet NAME.cue: a copy holds raw 2352-byte
                        sectors, IN's own where it has them, else Mode 1 sectors made from
                        its blocks (sync, header, EDC/ECC), in one MODE1/2352 (or MODE2/2352)
                        track; a rebuild holds one MODE1/2048 track.
  A rebuilt image holds the files and folders of IN, its volume texts and its file systems:
  ISO 9660, Joliet when IN has it, and a UDF bridge written afresh when IN has UDF (or
  with --udf; --no-udf leaves it out), Rock Ridge when IN has it (or with --rock-ridge;
  --no-rock-ridge leaves it out), its names, permissions, owners, times and links kept.

Audio images (their first track is audio) are saved as audio images: NAME.bin with every
audio track with the gap in front of it (INDEX 00), byte for byte, and its cue sheet
NAME.cue, whatever OUT's extension. Over IN itself the new pair replaces IN's sheet and data
file only once it is whole.

Not converted: Video CDs (they cannot be saved).

An image cut short (its tree is there, but the data of some files lie past its end) is
copied as short as it is, and a warning names those files and their missing blocks (LBAs);
with --ignore-errors it is rebuilt with zeros for the bytes it does not hold.

Over IN itself (OUT names IN or its data file): refused, writing nothing, when the new image
would lose something for good: tracks besides the data track (audio after the data of a
mixed-mode .bin), or, in a rebuild, parts of the tree that could not be read; or when IN was
replaced or removed since it was opened. Under a new name a warning says what is left out.

A hybrid image's MBR and GPT (USB boot) are kept and brought up to date for the new layout.

Exit status: 0 the image was written; 3 it was written, but part of IN's system area (USB
boot: an MBR or GPT partition of data not kept in place, an Apple partition map) could not be
brought up to date, as the warning says; 1 it was not written; 2 a wrong command line; stopped
by a signal, 128 + its number (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP, 141 SIGPIPE, 153 SIGXFSZ).
Whenever no image is written, a file that stood at OUT before stays as it was.

Examples:
  voluminar-cli convert disc.nrg disc.iso
  voluminar-cli convert disc.iso disc.cue --udf     (rebuilt, with a UDF bridge)
  voluminar-cli convert game.cue game.iso --track 1
  voluminar-cli convert ripped.cue ripped.cue       (an audio image saved again in place)
)";

// False, after saying why, when files of IN lie past its end and the person did not ask for
// zeros in their place.
bool TakeMissingFileData(TCindervale& project, const std::vector<MissingFileData>& missing,
                         const ConvertOptions& options, TerminalInteraction& interaction) {
  // Nothing is missing, so --ignore-errors makes no difference and the project is left as it was.
  if (missing.empty()) return true;
  const std::string what = "'" + options.input + "' ends before the data of " + std::to_string(missing.size()) +
                           (missing.size() == 1 ? " file" : " files") + ": " + MissingFileDataText(missing);
  // Reached only for a rebuild. A cut-short image that converts with a mere warning when copied is
  // refused here once, say, --udf asks for a rebuild, unless --ignore-errors is given as well.
  if (!options.ignoreErrors) {
    interaction.Error(what + "; nothing was written (--ignore-errors writes zeros for the missing bytes)");
    return false;
  }
  interaction.Warning(what + "; the new image holds zeros for the missing bytes");
  // Has to be set before SaveImage runs, since this flag is how the project learns that zeros are
  // wanted.
  project.FZeroMissingData = true;
  return true;
}

// Why the new image needs its file system built afresh, as the clause after "rebuilding the
// file system: "; "" when IN's data track can be copied as it is.
std::string RebuildReason(const TCindervale& project, const ConvertOptions& options, bool dataMissing) {
  // At this point the flags still say what the opened image has. Read after RunConvert has applied
  // the options, --udf would look as if it were there already and no rebuild would be seen as
  // needed.
  const bool udf = (project.FFileSystems & kFsUdf) != 0;
  const bool rockRidge = (project.FFileSystems & kFsRockRidge) != 0;
  // The first match wins and is the only one named: --udf with --no-rock-ridge, on an image with
  // Rock Ridge and no UDF, reports the UDF bridge, though RunConvert applies both.
  if (options.rebuild) return "--rebuild asks for it";
  if (options.udf && !udf) return "--udf adds a UDF bridge";
  if (options.noUdf && udf) return "--no-udf leaves the UDF bridge out";
  if (options.rockRidge && !rockRidge) return "--rock-ridge adds Rock Ridge";
  if (options.noRockRidge && rockRidge) return "--no-rock-ridge leaves Rock Ridge out";
  // Without missing data the option is no reason to rebuild, so a whole image given
  // --ignore-errors is still copied.
  if (options.ignoreErrors && dataMissing) return "--ignore-errors writes zeros for the data IN does not hold";
  // Last, because it is about the image and not the request: even with no option set, a track that
  // cannot be copied as it stands is rebuilt. An empty text here means a copy.
  return TrackCopyObstacle(project);
}

// Shared by the copy and the rebuild after a failure. It prints nothing unless the user cancelled.
int Stopped(TerminalInteraction& interaction) {
  if (!interaction.Cancelled()) return kExitFailed;
  interaction.Information("stopped; no image was written");
  return kExitInterrupted;
}

// A copy keeps whatever IN holds, a tree cut short included: it is only as short as IN.
int CopyTrack(TCindervale& project, const std::vector<MissingFileData>& missing, const ConvertOptions& options,
              TerminalInteraction& interaction) {
  // Unlike a rebuild, a copy does not need the missing bytes, so this is a warning and the exit
  // status can still be 0.
  if (!missing.empty())
    interaction.Warning("'" + options.input + "' ends before the data of " + std::to_string(missing.size()) +
                        (missing.size() == 1 ? " file" : " files") + ": " + MissingFileDataText(missing) +
                        "; the copy ends where IN ends (--ignore-errors rebuilds it with zeros for the missing bytes)");
  // Works from the options' output name and the project as opened; none of the file system flags
  // has been changed on this path.
  const bool copied = CopyDataTrack(project, options.output);
  interaction.EndProgress();
  if (!copied) return Stopped(interaction);
  interaction.Information("copied the data track sector for sector");
  return kExitOk;
}

int RunConvert(const ConvertOptions& options, TerminalInteraction& interaction) {
  // Tied to the interaction given to this function, so whatever the project reports and the
  // messages below reach the same place.
  TCindervale project(interaction);
  if (!OpenForReading(project, options.input)) return kExitFailed;
  const bool audio = project.FKind == kKindAudio;
  if (audio && (options.udf || options.noUdf))
    interaction.Warning("an audio image holds no file system: --udf and --no-udf change nothing");
  // Tested before the missing data search and before anything is written, for audio and data
  // images alike.
  if (!project.FCanSave) {
    interaction.Error("'" + options.input + "' cannot be saved as another image; nothing was written");
    return kExitFailed;
  }
  if (!audio) {
    const std::vector<MissingFileData> missing = FindMissingFileData(project);
    // Also gets whether data is missing, because --ignore-errors asks for a rebuild only in that
    // case.
    const std::string reason = RebuildReason(project, options, !missing.empty());
    // The copy returns from here, so the flag changes, the system area check and the shortened
    // names warning below belong to rebuilds and audio images.
    if (reason.empty()) return CopyTrack(project, missing, options, interaction);
    interaction.Information("rebuilding the file system: " + reason);
    if (!TakeMissingFileData(project, missing, options, interaction)) return kExitFailed;
  }
  // Opening turned UDF on when IN has it.
  if (!audio && options.udf) project.FFileSystems |= kFsUdf;
  // The operator ~ works on an int and sets the high bits too; the cast brings the mask back to
  // the width of the flags. With a flag of 0x04, for example, the mask is 0xFB, which clears that
  // bit and keeps the other seven.
  if (options.noUdf) project.FFileSystems &= static_cast<uint8_t>(~kFsUdf);
  if (audio && (options.rockRidge || options.noRockRidge))
    interaction.Warning("an audio image holds no file system: --rock-ridge and --no-rock-ridge change nothing");
  // Opening an image with Rock Ridge turns it on already.
  if (!audio && options.rockRidge) project.FFileSystems |= kFsRockRidge;
  if (options.noRockRidge) project.FFileSystems &= static_cast<uint8_t>(~kFsRockRidge);
  // Named before the save: one over the opened image changes what the project describes.
  const AudioSaveTargets audioTargets = audio ? ChooseAudioSaveTargets(project, options.output) : AudioSaveTargets{};
  // Has to be asked before SaveImage, while the project still describes the input. A loss does not
  // prevent the save; it only changes the exit status of one that succeeds.
  const bool systemAreaLost = !audio && SaveLosesSystemArea(project);
  const bool saved = project.SaveImage(options.output);
  interaction.EndProgress();
  // IN's name levels are kept, so only names beyond the longest levels are cut; convert has
  // no option that keeps more.
  if (saved && !audio) WarnOfShortenedNames(project, {});
  if (saved && audio)
    interaction.Information("wrote the audio image " + audioTargets.binFile + " and " + audioTargets.cueFile);
  // Status 3 needs a written image, so a failed save ends in 1 or 130 even when the system area
  // would have been lost.
  if (saved) return systemAreaLost ? kExitSystemAreaLost : kExitOk;
  return Stopped(interaction);
}

}  // namespace

CLI::App* AddConvertCommand(CLI::App& app, CommandRun& run) {
  // One object serves the parser, the callback and the stored work; it goes away when the last of
  // their shared pointers does.
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* convert = app.add_subcommand("convert", kConvertDescription);
  convert->footer(kConvertFooter);
  convert->add_option("IN", options->input, "The image to read")->required()->type_name("");
  convert->add_option("OUT", options->output, "The image to write: OUT.iso, or OUT.cue for OUT.bin + OUT.cue")
      ->required()
      ->type_name("");
  AddTrackOption(*convert, options->track);
  // Kept as a pointer so that --no-udf can exclude it. Thanks to that, RebuildReason and
  // RunConvert need no rule for which of the two wins.
  CLI::Option* udf = convert->add_flag("--udf", options->udf, "Give the new image a UDF bridge even when IN has none");
  convert->add_flag("--no-udf", options->noUdf, "Leave UDF out even when IN has it")->excludes(udf);
  CLI::Option* rockRidge =
      convert->add_flag("--rock-ridge", options->rockRidge, "Give the new image Rock Ridge even when IN has none");
  convert->add_flag("--no-rock-ridge", options->noRockRidge, "Leave Rock Ridge out even when IN has it")
      ->excludes(rockRidge);
  convert->add_flag("--ignore-errors", options->ignoreErrors,
                    "Write zeros for the data of files that lie past the end of IN (the file system is rebuilt)");
  convert->add_flag("--rebuild", options->rebuild,
                    "Build the file system afresh even when nothing asks for a change, instead of copying IN's sectors");
  convert->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) {
      // RunConvert must be given t, the interaction WithTrack hands over, and not terminal, or the
      // track choice could be bypassed. The result becomes the exit status.
      return WithTrack(options->track, terminal, [&](TerminalInteraction& t) { return RunConvert(*options, t); });
    };
  });
  return convert;
}

}  // namespace voluminar::cli
