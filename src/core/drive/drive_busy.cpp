/*
 * Hands out a movable token that keeps a shared busy flag set until it is destroyed or assigned
 * over.
 */
#include "core/drive/drive_busy.h"

#include <utility>

namespace voluminar {

// The source's pointer becomes null, so its destructor cannot clear the flag early.
DriveBusy::Token::Token(Token&& other) noexcept
    : busy_(std::exchange(other.busy_, nullptr)), drive_(std::move(other.drive_)) {}

DriveBusy::Token& DriveBusy::Token::operator=(Token&& other) noexcept {
  if (this != &other) {
    Release();
    busy_ = std::exchange(other.busy_, nullptr);
    drive_ = std::move(other.drive_);
  }
  return *this;
}

DriveBusy::Token::~Token() { Release(); }

void DriveBusy::Token::Release() {
  if (busy_ != nullptr) *busy_ = false;
  busy_ = nullptr;
  drive_ = DriveLock();
}

std::optional<DriveBusy::Token> DriveBusy::TryBegin() {
  if (busy_) return std::nullopt;
  busy_ = true;
  return Token(&busy_);
}

}  // namespace voluminar
