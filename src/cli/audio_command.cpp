/*
 * Defines the audio subcommand and carries it out, from option parsing to the closing message.
 * AddAudioCommand only registers options and a callback that stores the job in run; the work
 * happens when that job calls RunAudio. There the tracks are added first, then the command line's
 * texts and gaps are laid over what the files gave, and only then is the image saved. One
 * TCindervale project passes through these steps, and a failure in any of them ends the run with
 * its own message and exit code.
 */
#include "cli/audio_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "cli/terminal_interaction.h"
#include "core/audio/audio_save_targets.h"
#include "core/audio/track_tags.h"
#include "core/audio/track_time.h"
#include "core/model/cindervale.h"

namespace voluminar::cli {
namespace {

constexpr const char* kAudioDescription = "Make an audio CD image (.bin with .cue) from WAV, FLAC, Ogg Vorbis, Opus, AIFF and MP3 files";

// The raw string keeps its line breaks and columns as typed. It restates rules that code applies,
// such as formats, gap lengths and exit codes, so a change to one of those needs a change here.
constexpr const char* kAudioFooter = R"(OUT:
  NAME.cue or NAME.bin  both write NAME.bin, all tracks as raw CD audio (2352-byte
                        sectors), and the cue sheet NAME.cue beside it, one AUDIO track
                        per TRACK. Any other extension does the same (-o disc.iso too).

TRACK:
  .wav                  PCM, 16-bit, stereo, 44,100 Hz: the samples of its data chunk,
                        copied as they are (wherever the file puts it;
                        WAVE_FORMAT_EXTENSIBLE PCM too).
  .wav .flac .ogg .oga .opus .aiff .aif .aifc
                        any other sample width (8 to 32-bit, float), rate and channel
                        count, read by libsndfile: resampled to 44,100 Hz (libsoxr, high
                        quality), mono played on both channels, more channels mixed down
                        to stereo (centre and surrounds at -3 dB, LFE left out); samples
                        of more than 16 bits get TPDF dither (the same bytes each run).
  .mp3                  any MPEG audio file: decoded to CD audio; mono is played on both
                        channels, other sample rates are resampled to 44,100 Hz.
  The tracks follow each other in the order given; each starts on a sector of its own,
  the last sector of a track filled up with silence. 99 at most. In front of every track
  but the first, the .bin holds a gap of 2 seconds of silence (INDEX 00 in the sheet),
  the pause players and track-at-once burns put there; --gap 0 leaves it out (gapless).

TEXTS:
  Each track is titled from its tags (ID3v2 or ID3v1 of MP3, the RIFF INFO list of WAV,
  Vorbis comments of FLAC, Ogg and Opus: title and artist), else from its file name
  without the extension. The album's title
  and performer come from the first track's album and artist tags. The sheet carries
  them as TITLE and PERFORMER lines, which burners write as CD-TEXT; a double quote in
  a text becomes a single one, since sheet readers know no escape for it.

A TRACK that is refused (not there, not readable as sound, a WAV holding fewer samples
than its header says, no MPEG audio in it, one past the 99th) is named with the reason,
the others are still checked, and no image is written. OUT.bin and OUT.cue may not be,
nor lead to, a TRACK; nor lie in /dev, /proc or /sys.

Exit status: 0 the image was written; 1 it was not; 2 a wrong command line; stopped by a
signal, 128 + its number (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP, 153 SIGXFSZ): no image is
written, and files that stood at OUT before stay as they were.

Examples:
  voluminar-cli audio -o mix.cue intro.wav "02 Song.mp3" outro.mp3
      Writes mix.bin and mix.cue with three tracks.
  voluminar-cli audio -o live.cue --gap 0 --album "Live" --track-title "2=Encore" a.wav b.wav
      A gapless image of an album titled Live, its second track titled Encore.
  voluminar-cli audio -o album.cue ~/Music/album/*.flac
      One track per file, in the shell's order of the names.
)";

// A count of 1 takes the first word and every other count the second, 0 included: "1 track", "0
// tracks".
std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Shared ending for a cancel during adding and one during saving, so both give the same message
// and exit code.
int Stopped(TerminalInteraction& interaction) {
  interaction.Information("stopped; no image was written");
  return kExitInterrupted;
}

// Adds every file in order; false when any was refused, after each refusal was said.
bool AddTracks(TCindervale& project, const std::vector<std::string>& files, TerminalInteraction& interaction) {
  // A refusal only clears this flag and the loop goes on, so one run names every bad file.
  bool all = true;
  for (const std::string& file : files) {
    // A cancel returns false just as a refusal does; RunAudio tells them apart by asking
    // Cancelled() again.
    if (interaction.Cancelled()) return false;
    // Taken anew for each file: a count unchanged after a failed add means no error was reported
    // for it, and one has to be given here.
    const int errorsBefore = interaction.ErrorCount();
    if (project.AddAudioTrack(file)) continue;
    all = false;
    // The engine passes over other extensions without a word.
    if (interaction.ErrorCount() == errorsBefore)
      interaction.Error("'" + file + "' is no track: only WAV, FLAC, Ogg Vorbis, Opus, AIFF and MP3 files can be");
    else  // not every box of the engine names the file
      interaction.Information("'" + file + "' is not taken as a track");
  }
  return all;
}

// One N=VALUE of a per-track option: the track's index in the project and the value.
struct TrackSetting {
  // Counted from 0, while the N typed by the user counts from 1.
  std::size_t index = 0;
  std::string value;
};

// With three tracks, "2=Encore" gives index 1 and "Encore". The split is at the first '=', so
// "2=A=B" keeps "A=B" as its value, and "2=" is accepted with an empty one.
std::optional<TrackSetting> ParseTrackSetting(const std::string& text, std::size_t trackCount) {
  const auto equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return std::nullopt;
  const std::string number = text.substr(0, equals);
  // Allowing only digits, and at most two, means stoul below can neither throw nor overflow. "+1"
  // and "001" are refused, "01" is track 1.
  if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 2) return std::nullopt;
  const std::size_t track = std::stoul(number);
  // Refuses 0 and numbers past the last track, so callers may index FTracks with the result
  // unchecked.
  if (track < 1 || track > trackCount) return std::nullopt;
  return TrackSetting{track - 1, text.substr(equals + 1)};
}

// The texts and gaps asked for on the command line, over those the tracks' files gave; false
// after saying which one is wrong.
bool ApplyTrackSettings(TCindervale& project, const AudioOptions& options, TerminalInteraction& interaction) {
  // An empty option counts as not given and leaves the title the project already has.
  if (!options.albumTitle.empty()) project.FAlbumTitle = TitleText(options.albumTitle);
  if (!options.albumPerformer.empty()) project.FAlbumPerformer = TitleText(options.albumPerformer);
  if (!options.gap.empty()) {
    const std::optional<int32_t> gap = ParseGap(options.gap);
    if (!gap) {
      interaction.Error("--gap " + options.gap + ": give the seconds of silence in front of each track (0 to 600) or MM:SS:FF");
      return false;
    }
    // Starts at 1 because --gap leaves the first track alone; only --track-gap can change that
    // one.
    for (std::size_t i = 1; i < project.FTracks.size(); ++i) project.SetAudioTrackGap(project.FTracks[i].get(), *gap);
  }
  const std::size_t count = project.FTracks.size();
  const std::string range = count == 1 ? "1" : "1 to " + std::to_string(count);
  // Shared loop for the three per-track options. A setting that cannot be parsed and one that
  // apply turns down end in the same message. Settings are applied in the order given, so the last
  // one for a track wins, and those before a wrong one have already changed the project; RunAudio
  // then gives up without saving.
  const auto each = [&](const std::vector<std::string>& settings, const std::string& option, const char* value,
                        const std::function<bool(TMyTrack&, const std::string&)>& apply) {
    for (const std::string& text : settings) {
      const std::optional<TrackSetting> setting = ParseTrackSetting(text, count);
      if (!setting || !apply(*project.FTracks[setting->index], setting->value)) {
        interaction.Error(option + " " + text + ": give N=" + value + ", N a track of the image (" + range + ")");
        return false;
      }
    }
    return true;
  };
  // The && chain stops at the first option with a wrong setting. The per-track gaps are applied
  // after --gap above, so they override it for their track.
  return each(options.trackTitles, "--track-title", "TEXT",
              [](TMyTrack& track, const std::string& text) {
                track.Title = TitleText(text);
                return true;
              }) &&
         each(options.trackPerformers, "--track-performer", "TEXT",
              [](TMyTrack& track, const std::string& text) {
                track.Performer = TitleText(text);
                return true;
              }) &&
         each(options.trackGaps, "--track-gap", "SECONDS (0 to 600)", [&project](TMyTrack& track, const std::string& text) {
           const std::optional<int32_t> gap = ParseGap(text);
           // An unreadable gap ends the test before *gap is used; a gap the project refuses counts
           // as a wrong setting too.
           return gap && project.SetAudioTrackGap(&track, *gap);
         });
}

}  // namespace

CLI::App* AddAudioCommand(CLI::App& app, CommandRun& run) {
  // The parser writes into this object after the function has returned, so it cannot be a local.
  // The callback's shared_ptr keeps it alive through parsing, and the copy in run keeps it for the
  // job.
  auto options = std::make_shared<AudioOptions>();
  CLI::App* audio = app.add_subcommand("audio", kAudioDescription);
  audio->footer(kAudioFooter);
  audio->add_option("-o,--output", options->output,
                    "Image to write: OUT.cue gives OUT.bin + OUT.cue (see OUT below); replaced if it exists")
      ->required()
      ->type_name("OUT");
  audio->add_option("--title,--album", options->albumTitle,
                    "The album's title (TITLE of the sheet, CD-TEXT); else the first track's album tag")
      ->type_name("TEXT");
  audio->add_option("--performer", options->albumPerformer,
                    "The album's performer; else the first track's artist tag")
      ->type_name("TEXT");
  // Without allow_extra_args(false) a list option would go on taking arguments: in "--track-title
  // 2=Encore a.wav b.wav" it would swallow the two sound files. The other N= options need it for
  // the same reason.
  audio->add_option("--track-title", options->trackTitles, "Track N's title, over its tags (may be repeated)")
      ->type_name("N=TEXT")
      ->allow_extra_args(false);
  audio->add_option("--track-performer", options->trackPerformers, "Track N's performer (may be repeated)")
      ->type_name("N=TEXT")
      ->allow_extra_args(false);
  audio->add_option("--gap", options->gap,
                    "Seconds of silence in front of every track but the first (default 2; 0: gapless)")
      ->type_name("SECONDS");
  audio->add_option("--track-gap", options->trackGaps,
                    "Track N's gap in seconds, the first's too, after --gap (may be repeated)")
      ->type_name("N=SECONDS")
      ->allow_extra_args(false);
  audio->add_option("TRACK", options->tracks, "Sound files, one track each, in this order (see TRACK below)")
      ->required()
      ->type_name("");
  // run is held by reference and must outlive the parsing. Only the job is stored here, so nothing
  // is read or written until the caller invokes it with a terminal.
  audio->callback([options, &run] {
    run = [options](TerminalInteraction& terminal) { return RunAudio(*options, terminal); };
  });
  return audio;
}

// The order of steps matters: track numbers can be checked only once all tracks are in, and the
// settings must come after the tags they replace.
int RunAudio(const AudioOptions& options, TerminalInteraction& interaction) {
  TCindervale project(interaction);
  if (!project.NewProject(kKindAudio)) {
    interaction.Error("cannot start a new audio project");
    return kExitFailed;
  }
  const bool added = AddTracks(project, options.tracks, interaction);
  // Asked before added is looked at, since a cancel also makes AddTracks return false and would
  // pass for a refused file.
  if (interaction.Cancelled()) return Stopped(interaction);
  // The person asked for all of them: an image without one would be the wrong disc.
  if (!added) {
    interaction.Information("no image was written");
    return kExitFailed;
  }
  if (!ApplyTrackSettings(project, options, interaction)) {
    interaction.Information("no image was written");
    // The settings come from the command line, so a wrong one is a usage error, unlike a refused
    // file or a failed save.
    return kExitUsage;
  }
  // Used here only to name both files in the closing message; SaveImage is given the output name
  // as typed.
  const AudioSaveTargets targets = ChooseAudioSaveTargets(project, options.output);
  const bool saved = project.SaveImage(options.output);
  // Ends the progress display on success and failure alike, before any closing line is printed.
  interaction.EndProgress();
  if (!saved) {
    if (interaction.Cancelled()) return Stopped(interaction);
    interaction.Information("no image was written");
    return kExitFailed;
  }
  // The save counts every track's sectors from what it wrote; the gaps play too.
  int64_t sectors = 0;
  // Tracks of 1000 and 2000 sectors with a 2-second gap (150 sectors) before the second add up to
  // 3150, or 42 seconds at 75 sectors a second. A negative Pregap counts as none.
  for (const auto& track : project.FTracks) sectors += std::max(track->Pregap, 0) + track->Length;
  interaction.Information("wrote " + Plural(project.FTracks.size(), "track", "tracks") + ", " + SectorsToMsf(sectors) +
                          " (" + std::to_string(sectors) + " sectors): " + targets.binFile + " and " +
                          targets.cueFile);
  return kExitOk;
}

}  // namespace voluminar::cli
