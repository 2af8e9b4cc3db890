#pragma once
// `devices`: the optical drives as the drive windows list them.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

CLI::App* AddDevicesCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
