/*
 * Reports a save's percentage and lets a cancel end the save by exception.
 */
#include "core/audio/save_progress.h"

#include <algorithm>

#include "core/writer/file_data.h"

namespace voluminar {

void SaveProgress::Show() {
  const uint64_t written = std::min(Written(), total_);
  // Adding half the total rounds to nearest: 2 of 3 bytes give (200 + 1) / 3 = 67.
  const int percent = total_ == 0 ? 100 : static_cast<int>((written * 100 + total_ / 2) / total_);
  if (percent != shown_) {
    shown_ = percent;
    interaction_.Progress(percent);
  }
  interaction_.ProcessEvents();
  if (interaction_.Cancelled()) throw SaveCancelled();
}

}  // namespace voluminar
