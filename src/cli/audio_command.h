#pragma once
// `audio`: an audio CD image (a raw .bin and its .cue) from WAV and MP3 files.

#include <string>
#include <vector>

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

struct AudioOptions {
  std::string output;
  std::vector<std::string> tracks;
  std::string albumTitle;
  std::string albumPerformer;
  std::string gap;                       // seconds, for every track after the first
  std::vector<std::string> trackTitles;  // N=TEXT
  std::vector<std::string> trackPerformers;
  std::vector<std::string> trackGaps;    // N=SECONDS
};

// Adds `audio` to app; run is set to its work when it is the command chosen.
CLI::App* AddAudioCommand(CLI::App& app, CommandRun& run);

int RunAudio(const AudioOptions& options, TerminalInteraction& interaction);

}  // namespace voluminar::cli
