#pragma once
// `load DEVICE`, `eject DEVICE`, `speed DEVICE N`: the drive's tray and write speed.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

void AddDriveCommands(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
