/*
 * Copies files, folders or audio tracks out of an image into a folder on disk. AddExtractCommand
 * parses the options, checks the rules that span several of them, and stores work that goes to
 * RunWaveExport for --wav and to RunExtract otherwise. Both open the image, check that it is of
 * the right kind, make the target folder and only then copy, so a wrong image creates nothing.
 * What happens to each file is gathered in one ExtractTally, which Report turns into messages and
 * the exit status.
 */
#include "cli/extract_command.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/image_access.h"
#include "cli/terminal_interaction.h"
#include "core/audio/wave_export.h"
#include "core/platform/device_folder.h"
#include "core/reader/extract.h"

namespace voluminar::cli {
namespace {

struct ExtractOptions {
  std::string image;
  std::vector<std::string> paths;
  std::string folder;
  bool overwrite = false;
  bool skipExisting = false;
  bool wav = false;
  // --track: the one data track to read, or with --wav the audio tracks to write.
  std::vector<int> tracks;

  // overwrite is tested first and would win if both flags were set; the parser declares them
  // mutually exclusive, so the order does not show on the command line. With neither, the person
  // is asked.
  uint8_t ExistingFiles() const {
    return overwrite ? kReplaceExisting : skipExisting ? kKeepExisting : kAskBeforeReplacing;
  }
};

constexpr const char* kExtractDescription =
    "Copy files and folders out of an image into a folder, or (--wav) an audio image's tracks as WAV files";

constexpr const char* kExtractFooter = R"(PATH:
  Files and folders inside the image, found letter case ignored; a name may be given
  without its ;1. A folder is extracted with everything below it, into DIR/its-name. Without
  PATH, everything the root holds lands straight in DIR.

Names:
  Files are written under their names in the image without a trailing ;1 (DATA.BIN;2 keeps
  its name), a name without extension without its dot (README.;1 as README). A name that
  could lead out of DIR ('/' in it, '.', '..') is written under a harmless name inside DIR
  ('_' for '/', '_' and '__'); nothing is ever written outside DIR, not even through links
  that stand in it already.

Existing files:
  Each is asked about on the terminal, where "all" answers hold for the rest of the run;
  without a terminal they are all kept and one line says how many, and extract ends with
  status 1. --overwrite replaces them without asking, --skip-existing keeps them without
  asking. A file is written under a temporary name and takes its final name only when
  whole, so a failure or Ctrl-C never leaves half a file there nor loses the file it would
  have replaced.

Audio images (--wav):
  Each track of an audio image becomes DIR/TrackNN.wav (Track01.wav, Track02.wav...): a
  44-byte WAV header (PCM, 16-bit, stereo, 44,100 Hz) and the track's samples exactly as the
  image holds them, from its INDEX 01 to the next track. The gap in front of a track (INDEX
  00, its pregap) is not part of its file. --track N (again, or N,M) chooses the tracks; all
  of them without it. -C defaults to the current folder. Existing files are treated as above.

Exit status: 0 everything was extracted; 1 something was not (kept, failed, cut short by
the end of the image, PATH not in the image, or a name that is the image itself or one of
its files, which is never written over, not even with --overwrite; files kept by
--skip-existing count as extracted); 2 a wrong command line; stopped by a signal, 128 + its number (130 Ctrl-C, 143
SIGTERM, 129 SIGHUP, 153 SIGXFSZ): the file being written is deleted, and a file it would
have replaced stays as it was.

Examples:
  voluminar-cli extract disc.iso -C out
  voluminar-cli extract disc.cue /docs /readme.txt -C ~/from-disc --overwrite
  voluminar-cli extract disc.iso -C out --skip-existing     (adds only what is missing)
  voluminar-cli extract --wav album.cue -C tracks --track 1,3
)";

// Only a count of exactly 1 takes the singular: 1 gives "1 file was", 0 gives "0 files were".
std::string Plural(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// False when path is not in the image; what goes wrong while copying goes to the tally.
bool ExtractPath(TCindervale& project, Extraction& extraction, const std::string& path, const ExtractOptions& options) {
  TDirRec* node = FindImagePath(project, path);
  if (!node) {
    project.UserInteraction().Error("'" + path + "' is not in the image");
    return false;
  }
  // A folder goes through Tree with everything below it, a single file through File. Neither
  // result is looked at here: true only means that the path was found.
  if (IsDirectory(*node)) extraction.Tree(node, options.folder, options.ExistingFiles());
  else extraction.File(node, options.ExistingFiles(), options.folder, nullptr);
  return true;
}

// What did not go as asked, told once the run is over; the exit status says the same.
int Report(TerminalInteraction& interaction, const ExtractTally& tally, bool allFound, bool keptAsAsked) {
  // A stopped run is reported before anything else: failures and kept files are not listed, and
  // the status is the interrupted one whatever the other counts say.
  if (tally.stopped) {
    interaction.Information("stopped; " + Plural(tally.files, "file was", "files were") + " extracted");
    return kExitInterrupted;
  }
  for (const std::string& failure : tally.failures) interaction.Error("cannot extract " + failure);
  // The list of messages can be shorter than the count of failures. With 25 failures and 20
  // messages, this line accounts for the other 5. The comparison also keeps the unsigned
  // subtraction from wrapping below zero.
  if (tally.failed > tally.failures.size())
    interaction.Error(Plural(tally.failed - tally.failures.size(), "more file or folder", "more files and folders") +
                      " could not be extracted");
  if (tally.incomplete > 0)
    interaction.Error(Plural(tally.incomplete, "file is", "files are") + " incomplete: the image ends inside them");
  // One line for all the files kept, however many there are.
  if (tally.skipped > 0 && keptAsAsked)
    interaction.Information(Plural(tally.skipped, "existing file was", "existing files were") + " kept");
  else if (tally.skipped > 0)
    interaction.Error(Plural(tally.skipped, "existing file was", "existing files were") +
                      " kept, not overwritten (--overwrite replaces them)");
  // Each refusal of a name that leads to the image was said when it came.
  const bool complete = allFound && tally.failed == 0 && tally.incomplete == 0 && tally.refused == 0 &&
                        (tally.skipped == 0 || keptAsAsked);
  // Kept files fail the run only when --skip-existing did not ask for them to be kept. A refused
  // name fails it too, though it adds no message here.
  return complete ? kExitOk : kExitFailed;
}

bool MakeFolder(const std::string& folder, TerminalInteraction& interaction) {
  // Checked before anything is created, so a folder refused here leaves no new directories behind.
  if (const std::string problem = DeviceFolderProblem(folder); !problem.empty()) {
    interaction.Error(problem);
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The error code is tested, not the return value: create_directories returns false for a folder
  // that already exists, which is fine here.
  if (!error) return true;
  interaction.Error("cannot make the folder '" + folder + "': " + error.message());
  return false;
}

// The --wav path. options.tracks holds 1-based audio track numbers here, and the parser has
// already refused numbers below 1, so only the upper limit remains to be checked against the
// opened image.
int RunWaveExport(const ExtractOptions& options, TerminalInteraction& interaction) {
  TCindervale project(interaction);
  if (!OpenForReading(project, options.image)) return kExitFailed;
  if (project.FKind != kKindAudio) {
    interaction.Error("'" + options.image + "' is no audio image: its first track holds data (extract without --wav copies its files)");
    return kExitFailed;
  }
  // The whole list is checked before the folder is made. With --track 1,9 on an image of 8 tracks
  // nothing is written, not even track 1.
  for (int number : options.tracks) {
    if (number <= static_cast<int>(project.FTracks.size())) continue;
    interaction.Error("--track " + std::to_string(number) + ": the audio image holds " +
                      Plural(project.FTracks.size(), "track", "tracks"));
    return kExitFailed;
  }
  // -C is optional only with --wav; the empty string left by its absence means the current folder.
  const std::string folder = options.folder.empty() ? "." : options.folder;
  if (!MakeFolder(folder, interaction)) return kExitFailed;
  ExtractTally tally;
  ExportTracksAsWave(project, options.tracks, folder, options.ExistingFiles(), tally);
  // Closes the progress display first, so that the messages of Report do not run into it.
  interaction.EndProgress();
  // allFound is simply true: there are no paths to look up in this mode, and wrong track numbers
  // have ended the run above.
  return Report(interaction, tally, true, options.skipExisting);
}

int RunExtract(const ExtractOptions& options, TerminalInteraction& interaction) {
  TCindervale project(interaction);
  if (!OpenForReading(project, options.image)) return kExitFailed;
  // HoldsFiles has already told the person why it refused; the extra line points to --wav only
  // when the image really is an audio one.
  if (!HoldsFiles(project, options.image)) {
    if (project.FKind == kKindAudio) interaction.Information("extract --wav writes its tracks as WAV files");
    return kExitFailed;
  }
  if (!MakeFolder(options.folder, interaction)) return kExitFailed;
  ExtractTally tally;
  // One Extraction and one tally serve all the paths, so the report at the end covers the whole
  // run and not just the last PATH.
  Extraction extraction(project, tally);
  bool allFound = true;
  if (options.paths.empty()) {
    // Extracting the root itself is how a run without PATH copies everything the image holds.
    extraction.Tree(project.Root(), options.folder, options.ExistingFiles());
  } else {
    for (const std::string& path : options.paths) {
      // Once a copy has been stopped, the remaining paths are neither looked up nor started.
      if (tally.stopped) break;
      // A path that is missing does not end the loop. The later ones are still extracted, and the
      // flag turns the final status into a failure.
      if (!ExtractPath(project, extraction, path, options)) allFound = false;
    }
  }
  return Report(interaction, tally, allFound, options.skipExisting);
}

}  // namespace

// Declares the options and puts the work into run. The options live in a shared object, because
// the parser fills them and the stored work reads them after this function has returned.
CLI::App* AddExtractCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<ExtractOptions>();
  CLI::App* extract = app.add_subcommand("extract", kExtractDescription);
  extract->footer(kExtractFooter);
  extract->add_option("IMAGE", options->image, "The image to extract from")->required()->type_name("");
  extract->add_option("PATH", options->paths, "Files and folders inside the image (default: everything)")
      ->type_name("");
  // The option object is kept so that the callback can ask whether -C was given. It cannot be
  // marked required here, since --wav does without it.
  CLI::Option* folder =
      extract->add_option("-C,--directory", options->folder, "The folder to extract into; made when missing. Required but with --wav (default: the current folder)")
          ->type_name("DIR");
  CLI::Option* overwrite = extract->add_flag("--overwrite", options->overwrite, "Replace existing files without asking");
  extract->add_flag("--skip-existing", options->skipExisting, "Keep existing files without asking")->excludes(overwrite);
  extract->add_flag("--wav", options->wav,
                    "The image is an audio image: write its tracks as DIR/Track01.wav... (see Audio images below)");
  // Each --track takes one argument, so that an IMAGE or PATH after it is not swallowed as another
  // number. Repeats are collected, and a comma splits one argument: "--track 1,3" and "--track 1
  // --track 3" both give {1, 3}.
  extract
      ->add_option("--track", options->tracks,
                   "The data track to read when the image holds several (1 is the first track of the list); "
                   "a track the image does not have, or one without data, is an error. "
                   "With --wav: a track to write (again for more, or N,M); all without it")
      ->expected(1)
      ->take_all()
      ->delimiter(',')
      ->check([](const std::string& text) {
        // Digits only, and five at most, so that stoi below can neither throw nor overflow:
        // "99999" passes, "100000" and "-1" do not. "0" passes this test but fails the one for 1
        // or more. An empty result string tells the parser that the value is valid.
        const bool number = !text.empty() && text.size() < 6 && text.find_first_not_of("0123456789") == std::string::npos;
        return number && std::stoi(text) >= 1 ? std::string() : std::string("must be a track number, 1 or more");
      })
      ->type_name("N");
  // Holds the rules that depend on --wav and so cannot be attached to a single option. Throwing
  // here makes a breach a command line error, raised before any image is opened.
  extract->callback([options, folder, &run] {
    if (options->wav) {
      if (!options->paths.empty())
        throw CLI::ValidationError("PATH", "--wav writes tracks, chosen by --track N, not paths");
    } else {
      // count() tells an absent option from one that was given, which the folder string alone
      // could not do for an empty argument.
      if (folder->count() == 0) throw CLI::RequiredError("-C,--directory");
      if (options->tracks.size() > 1) throw CLI::ValidationError("--track", "one data track is read; several only with --wav");
    }
    run = [options](TerminalInteraction& terminal) {
      // The audio export is not wrapped in WithTrack: there the numbers choose what to write, not
      // which data track to open.
      if (options->wav) return RunWaveExport(*options, terminal);
      // At most one number is left here, the callback having refused more; none means that no
      // track was asked for.
      const std::optional<int> track =
          options->tracks.empty() ? std::nullopt : std::optional<int>(options->tracks.front());
      return WithTrack(track, terminal, [&](TerminalInteraction& t) { return RunExtract(*options, t); });
    };
  });
  return extract;
}

}  // namespace voluminar::cli
