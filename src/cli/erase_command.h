#pragma once
// `erase DEVICE [--yes]`: the quick erase of a rewritable disc.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

CLI::App* AddEraseCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
