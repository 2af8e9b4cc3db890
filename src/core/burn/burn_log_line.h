#pragma once
// A line for the burn's log, when the burn has one.

#include <string>

#include "core/burn/burn_log.h"

namespace voluminar::burn {

inline void LogLine(BurnLog* log, LogKind kind, const std::string& text) {
  if (log != nullptr) log->AddLog(kind, text);
}

}  // namespace voluminar::burn
