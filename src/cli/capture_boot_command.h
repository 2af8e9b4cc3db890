#pragma once
// `capture-boot`: a boot image file copied from a bootable floppy disk (--floppy DEVICE) or
// from the floppy image a bootable CD in a drive emulates.

#include "cli/command.h"

namespace CLI {
class App;
}

namespace voluminar::cli {

CLI::App* AddCaptureBootCommand(CLI::App& app, CommandRun& run);

}  // namespace voluminar::cli
