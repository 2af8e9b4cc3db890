#pragma once
// `medium`: makes and shows the medium files of emulated drives.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

// Adds `medium create` and `medium show` to app; run is set to the work of the one chosen.
CLI::App* AddMediumCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
