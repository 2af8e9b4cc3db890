#pragma once
// The progress of one audio save: bytes written of the bytes to write, counted from any
// thread, shown on the thread that talks to the person.

#include <atomic>
#include <cstdint>

#include "core/platform/interaction.h"

namespace voluminar {

class SaveProgress {
 public:
  SaveProgress(Interaction& interaction, uint64_t total) : interaction_(interaction), total_(total) {}

  // Any thread.
  void Add(uint64_t bytes) { written_.fetch_add(bytes, std::memory_order_relaxed); }
  uint64_t Written() const { return written_.load(std::memory_order_relaxed); }

  // The calling thread only, from here on.
  void AddToTotal(uint64_t bytes) { total_ += bytes; }
  // Shows round(written / total × 100) when it changed and lets window events run; throws
  // SaveCancelled once the person asked to stop.
  void Show();

 private:
  Interaction& interaction_;
  uint64_t total_;
  std::atomic<uint64_t> written_{0};
  int shown_ = -1;
};

}  // namespace voluminar
