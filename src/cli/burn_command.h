#pragma once
// `burn DEVICE IMAGE [--speed N] [--test] [--verify] [--eject] [--dao]`: an image written onto the
// blank disc in a drive.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

CLI::App* AddBurnCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
