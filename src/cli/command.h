#pragma once
// What each command gives main: its options on the command line and, once it is the one
// chosen, the work it runs with the terminal. Each command lives in its own file.

#include <functional>

namespace voluminar::cli {

class TerminalInteraction;

// The chosen command's work; its result is the process's exit status.
using CommandRun = std::function<int(TerminalInteraction&)>;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// The image was written, but part of the opened image's system area (its USB boot: MBR,
// GPT, Apple partition map) could not be brought up to date for it; a warning said what.
inline constexpr int kExitSystemAreaLost = 3;
inline constexpr int kExitInterrupted = 130;  // the shell's status for a Ctrl-C

}  // namespace voluminar::cli
