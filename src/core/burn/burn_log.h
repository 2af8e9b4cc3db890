#pragma once
// Where a burn or an erase writes its lines: the burn window's log, or the terminal.

#include <string>

namespace voluminar {

enum class LogKind { Information = 0, Error = 1 };

class BurnLog {
 public:
  virtual ~BurnLog() = default;
  virtual void AddLog(LogKind kind, const std::string& text) = 0;
};

}  // namespace voluminar
