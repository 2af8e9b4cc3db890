#pragma once
// One long drive operation at a time (burn, erase, backup, boot image capture). Those
// operations let window events run between drive requests, so a second button click could
// start another one on the same drive in the middle of the first; each asks for a token first
// and does not start without one. Other processes are kept off the drive by the DriveLock the
// token holds.

#include <optional>
#include <utility>

#include "core/drive/drive_lock.h"

namespace voluminar {

class DriveBusy {
 public:
  // Held for the length of one long operation; the drive is free again when it goes.
  class Token {
   public:
    Token(Token&& other) noexcept;
    Token& operator=(Token&& other) noexcept;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token();

    // Keeps the drive's lock until the operation ends.
    void Hold(DriveLock lock) { drive_ = std::move(lock); }

   private:
    friend class DriveBusy;
    explicit Token(bool* busy) : busy_(busy) {}
    void Release();
    bool* busy_ = nullptr;
    DriveLock drive_;
  };

  DriveBusy() = default;
  DriveBusy(const DriveBusy&) = delete;
  DriveBusy& operator=(const DriveBusy&) = delete;

  // A token when no long operation runs; nothing while one does. A token must not outlive the
  // DriveBusy that handed it out.
  std::optional<Token> TryBegin();
  bool Busy() const { return busy_; }

 private:
  bool busy_ = false;
};

}  // namespace voluminar
