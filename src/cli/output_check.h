#pragma once
// The check every command that writes a file makes of its output name before any work.

#include <string>

namespace voluminar::cli {

class TerminalInteraction;

// False, after an error naming path and why, when no file may be written there: what stands
// there is a folder, a device, a pipe or a socket, or the name lies in /dev, /proc or /sys.
bool OutputMayBeWritten(const std::string& path, TerminalInteraction& interaction);

}  // namespace voluminar::cli
