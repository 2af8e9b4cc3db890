#pragma once
// `extract`: files and folders of an image copied into a folder of the local disk.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

// Adds `extract` to app; run is set to its work when it is the command chosen.
CLI::App* AddExtractCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
