#pragma once
// The signals that end a running command: SIGINT (Ctrl-C), SIGTERM, SIGHUP, and the two our
// own writes raise, SIGPIPE (the reader of the output went away) and SIGXFSZ (the file size
// limit). The first of them is a request to stop: the command ends through its usual clean-up
// (the engine asks TerminalInteraction::Cancelled between chunks and discards its
// temporaries). A second Ctrl-C, SIGTERM or SIGHUP ends the process at once.

#include <string>

namespace voluminar::cli {

// Replaces the default actions of the five signals; called once, before the command runs.
void InstallStopSignalHandlers();

// The signal that asked the command to stop; 0 while none has.
int StopSignal();

// What a signal means to the person, for "stopped by ..." ("SIGPIPE: the output pipe was closed").
std::string StopSignalReason(int signal);

// Shorter, for "answered No because of ...": "Ctrl-C", "SIGTERM".
std::string StopSignalName(int signal);

// The shell's status for a process that a signal ended: 128 + its number.
inline int StatusForSignal(int signal) { return 128 + signal; }

}  // namespace voluminar::cli
