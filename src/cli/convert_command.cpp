#include "cli/convert_command.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "cli/image_access.h"
#include "cli/shortened_names.h"
#include "cli/terminal_interaction.h"
#include "core/audio/audio_save_targets.h"
#include "core/boot/system_area_warning.h"
#include "core/writer/missing_file_data.h"

namespace voluminar::cli {
namespace {

struct ConvertOptions {
  std::string input;
  std::string output;
  std::optional<int> track;
  bool udf = false;
  bool noUdf = false;
  bool rockRidge = false;
  bool noRockRidge = false;
  bool ignoreErrors = false;
};

constexpr const char* kConvertDescription =
    "Save an image (.iso, .cue/.bin, .toc, .nrg, .img) as a new .iso or .bin/.cue; audio images as .bin/.cue";

constexpr const char* kConvertFooter = R"(OUT:
  NAME.iso              a plain image of 2048-byte blocks.
  any other name        NAME.bin with its cue sheet NAME.cue (one MODE1/2048 track).
  The new image holds the files and folders of IN, its volume texts and its file systems:
  ISO 9660, Joliet when IN has it, and a UDF bridge written afresh when IN has UDF (or
  with --udf; --no-udf leaves it out), Rock Ridge when IN has it (or with --rock-ridge;
  --no-rock-ridge leaves it out), its names, permissions, owners, times and links kept.

Audio images (their first track is audio) are saved as audio images: NAME.bin with every
audio track with the gap in front of it (INDEX 00), byte for byte, and its cue sheet
NAME.cue, whatever OUT's extension. Over IN itself the new pair replaces IN's sheet and data
file only once it is whole.

Not converted: Video CDs (they cannot be saved).

An image cut short (its tree is there, but the data of some files lie past its end) is
refused, naming those files and their missing blocks (LBAs); with --ignore-errors it is
converted with zeros for the bytes it does not hold, and a warning names the files.

Over IN itself (OUT names IN or its data file): refused, writing nothing, when the new image
would lose something for good: tracks besides the data track (audio after the data of a
mixed-mode .bin), or parts of the tree that could not be read; or when IN was replaced or
removed since it was opened. Under a new name a warning says what is left out.

A hybrid image's MBR and GPT (USB boot) are kept and brought up to date for the new layout.

Exit status: 0 the image was written; 3 it was written, but part of IN's system area (USB
boot: an MBR or GPT partition of data not kept in place, an Apple partition map) could not be
brought up to date, as the warning says; 1 it was not written; 2 a wrong command line; stopped
by a signal, 128 + its number (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP, 141 SIGPIPE, 153 SIGXFSZ).
Whenever no image is written, a file that stood at OUT before stays as it was.

Examples:
  voluminar-cli convert disc.nrg disc.iso
  voluminar-cli convert game.cue game.iso --track 1
  voluminar-cli convert ripped.cue ripped.cue       (an audio image saved again in place)
)";

// False, after saying why, when files of IN lie past its end and the person did not ask for
// zeros in their place.
bool TakeMissingFileData(TCindervale& project, const ConvertOptions& options, TerminalInteraction& interaction) {
  const std::vector<MissingFileData> missing = FindMissingFileData(project);
  if (missing.empty()) return true;
  const std::string what = "'" + options.input + "' ends before the data of " + std::to_string(missing.size()) +
                           (missing.size() == 1 ? " file" : " files") + ": " + MissingFileDataText(missing);
  if (!options.ignoreErrors) {
    interaction.Error(what + "; nothing was written (--ignore-errors writes zeros for the missing bytes)");
    return false;
  }
  interaction.Warning(what + "; the new image holds zeros for the missing bytes");
  project.FZeroMissingData = true;
  return true;
}

int RunConvert(const ConvertOptions& options, TerminalInteraction& interaction) {
  TCindervale project(interaction);
  if (!OpenForReading(project, options.input)) return kExitFailed;
  const bool audio = project.FKind == kKindAudio;
  if (audio && (options.udf || options.noUdf))
    interaction.Warning("an audio image holds no file system: --udf and --no-udf change nothing");
  if (!project.FCanSave) {
    interaction.Error("'" + options.input + "' cannot be saved as another image; nothing was written");
    return kExitFailed;
  }
  if (!audio && !TakeMissingFileData(project, options, interaction)) return kExitFailed;
  // Opening turned UDF on when IN has it.
  if (!audio && options.udf) project.FFileSystems |= kFsUdf;
  if (options.noUdf) project.FFileSystems &= static_cast<uint8_t>(~kFsUdf);
  if (audio && (options.rockRidge || options.noRockRidge))
    interaction.Warning("an audio image holds no file system: --rock-ridge and --no-rock-ridge change nothing");
  // Opening an image with Rock Ridge turns it on already.
  if (!audio && options.rockRidge) project.FFileSystems |= kFsRockRidge;
  if (options.noRockRidge) project.FFileSystems &= static_cast<uint8_t>(~kFsRockRidge);
  // Named before the save: one over the opened image changes what the project describes.
  const AudioSaveTargets audioTargets = audio ? ChooseAudioSaveTargets(project, options.output) : AudioSaveTargets{};
  const bool systemAreaLost = !audio && SaveLosesSystemArea(project);
  const bool saved = project.SaveImage(options.output);
  interaction.EndProgress();
  // IN's name levels are kept, so only names beyond the longest levels are cut; convert has
  // no option that keeps more.
  if (saved && !audio) WarnOfShortenedNames(project, {});
  if (saved && audio)
    interaction.Information("wrote the audio image " + audioTargets.binFile + " and " + audioTargets.cueFile);
  if (saved) return systemAreaLost ? kExitSystemAreaLost : kExitOk;
  if (interaction.Cancelled()) {
    interaction.Information("stopped; no image was written");
    return kExitInterrupted;
  }
  return kExitFailed;
}

}  // namespace

CLI::App* AddConvertCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* convert = app.add_subcommand("convert", kConvertDescription);
  convert->footer(kConvertFooter);
  convert->add_option("IN", options->input, "The image to read")->required()->type_name("");
  convert->add_option("OUT", options->output, "The image to write: OUT.iso, or OUT.cue for OUT.bin + OUT.cue")
      ->required()
      ->type_name("");
  AddTrackOption(*convert, options->track);
  CLI::Option* udf = convert->add_flag("--udf", options->udf, "Give the new image a UDF bridge even when IN has none");
  convert->add_flag("--no-udf", options->noUdf, "Leave UDF out even when IN has it")->excludes(udf);
  CLI::Option* rockRidge =
      convert->add_flag("--rock-ridge", options->rockRidge, "Give the new image Rock Ridge even when IN has none");
  convert->add_flag("--no-rock-ridge", options->noRockRidge, "Leave Rock Ridge out even when IN has it")
      ->excludes(rockRidge);
  convert->add_flag("--ignore-errors", options->ignoreErrors,
                    "Write zeros for the data of files that lie past the end of IN, instead of stopping");
  convert->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) {
      return WithTrack(options->track, terminal, [&](TerminalInteraction& t) { return RunConvert(*options, t); });
    };
  });
  return convert;
}

}  // namespace voluminar::cli
