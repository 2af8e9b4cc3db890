#include "core/burn/drive_ready_wait.h"

#include "core/platform/interaction.h"

namespace voluminar::burn {

bool WaitUntilDriveReady(MmcContext& ctx, const TDeviceEntry& entry) {
  // Both the pauses taken and the clock count: a drive may take long over each answer, and
  // tests pause without waiting.
  const auto started = std::chrono::steady_clock::now();
  std::chrono::milliseconds paused{0};
  for (;;) {
    if (TestUnitReady(ctx, entry)) return true;
    if (ctx.interaction.Cancelled() || paused >= kReadyWaitLimit ||
        std::chrono::steady_clock::now() - started >= kReadyWaitLimit)
      return false;
    ctx.interaction.ProcessEvents();
    ctx.pause(kReadyRetryPause);
    paused += kReadyRetryPause;
  }
}

}  // namespace voluminar::burn
