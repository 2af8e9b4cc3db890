#pragma once
// `backup DEVICE -o OUT.iso|OUT.cue [--ignore-errors]`: the disc in a drive copied into an image.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

CLI::App* AddBackupCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
