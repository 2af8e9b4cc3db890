#pragma once
// `ls`: the tree of an image, names as the app lists them, with sizes and dates on request.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

// Adds `ls` to app; run is set to its work when it is the command chosen.
CLI::App* AddLsCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
