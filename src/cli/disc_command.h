#pragma once
// `disc DEVICE`: the disc in a drive: its type, whether it is blank, its free room, its tracks.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

CLI::App* AddDiscCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
