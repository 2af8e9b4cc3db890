#pragma once
// The lines of a burn or an erase on the terminal: events as notes, failures as errors, so
// that they count among the errors a command has shown.

#include "cli/terminal_interaction.h"
#include "core/burn/burn_log.h"

namespace voluminar::cli {

class TerminalBurnLog final : public BurnLog {
 public:
  explicit TerminalBurnLog(TerminalInteraction& interaction) : interaction_(interaction) {}
  void AddLog(LogKind kind, const std::string& text) override {
    if (kind == LogKind::Error)
      interaction_.Error(text);
    else
      interaction_.Information(text);
  }

 private:
  TerminalInteraction& interaction_;
};

}  // namespace voluminar::cli
