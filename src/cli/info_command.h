#pragma once
// `info`: what an image is made of: container, tracks, sector geometry, volume texts,
// file systems and totals.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

// Adds `info` to app; run is set to its work when it is the command chosen.
CLI::App* AddInfoCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
