#pragma once
// `edit`: changes an existing image's tree, volume texts and file systems, and saves it.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

// Adds `edit` to app; run is set to its work when it is the command chosen.
CLI::App* AddEditCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
