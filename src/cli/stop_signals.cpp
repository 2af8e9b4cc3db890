#include "cli/stop_signals.h"

#include <unistd.h>

#include <csignal>

namespace voluminar::cli {
namespace {

// The signals' mailbox: a handler may do no more than set a sig_atomic_t, and the running
// command learns of the stop by reading it. It is the process's only mutable static.
volatile std::sig_atomic_t stopMailbox = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

void Note(const char* text, std::size_t length) {
  const ssize_t ignored = write(STDERR_FILENO, text, length);
  (void)ignored;
}

// SIGINT, SIGTERM, SIGHUP: a person or the system asking the command to end.
void OnStopRequest(int signal) {
  if (stopMailbox != 0) {
    // Asked again: no more clean-up, the default action ends the process once this returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  stopMailbox = signal;
  if (signal == SIGINT) {
    constexpr char note[] = "\nvoluminar-cli: stopping (press Ctrl-C again to quit at once)\n";
    Note(note, sizeof note - 1);
  } else if (signal == SIGTERM) {
    constexpr char note[] = "\nvoluminar-cli: stopping on SIGTERM (a second one quits at once)\n";
    Note(note, sizeof note - 1);
  } else {
    constexpr char note[] = "\nvoluminar-cli: stopping on SIGHUP (a second one quits at once)\n";
    Note(note, sizeof note - 1);
  }
}

// SIGPIPE, SIGXFSZ: raised by a write of ours, which fails (EPIPE, EFBIG) and says so itself;
// every later write raises them again, so they never count as a second request.
void OnFailedWrite(int signal) {
  if (stopMailbox == 0) stopMailbox = signal;
}

}  // namespace

void InstallStopSignalHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // One handler at a time, so the mailbox is read and set without a race.
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  // No SA_RESTART, so a question waiting for its answer gives up.
  action.sa_flags = 0;
  for (const int signal : kStopSignals) {
    action.sa_handler = signal == SIGPIPE || signal == SIGXFSZ ? OnFailedWrite : OnStopRequest;
    sigaction(signal, &action, nullptr);
  }
}

int StopSignal() { return stopMailbox; }

std::string StopSignalReason(int signal) {
  switch (signal) {
    case SIGINT: return "Ctrl-C (SIGINT)";
    case SIGTERM: return "SIGTERM: asked to terminate";
    case SIGHUP: return "SIGHUP: the terminal hung up";
    case SIGPIPE: return "SIGPIPE: the output pipe was closed";
    case SIGXFSZ: return "SIGXFSZ: the file size limit was reached (ulimit -f)";
    default: return "signal " + std::to_string(signal);
  }
}

std::string StopSignalName(int signal) {
  switch (signal) {
    case SIGINT: return "Ctrl-C";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    case SIGXFSZ: return "SIGXFSZ";
    default: return "signal " + std::to_string(signal);
  }
}

}  // namespace voluminar::cli
