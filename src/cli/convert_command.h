#pragma once
// `convert`: an image of any supported kind saved again as a new image.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

// Adds `convert` to app; run is set to its work when it is the command chosen.
CLI::App* AddConvertCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
