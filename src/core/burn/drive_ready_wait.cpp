#include "core/burn/drive_ready_wait.h"

#include "core/drive/sense_text.h"
#include "core/platform/interaction.h"

namespace voluminar::burn {

namespace {
// A write-protected disc, a failed recording, a drive that cannot be reached: waiting the
// whole limit would only hide the failure. ASPI leaves the sense bytes out, so there every
// answer may still change.
bool AnswerIsFinal(const MmcContext& ctx) { return ctx.transport.PassThrough() && !WaitMayCure(ctx.last); }
}  // namespace

bool WaitUntilDriveReady(MmcContext& ctx, const TDeviceEntry& entry) {
  // Both the pauses taken and the clock count: a drive may take long over each answer, and
  // tests pause without waiting.
  const auto started = std::chrono::steady_clock::now();
  std::chrono::milliseconds paused{0};
  for (;;) {
    if (TestUnitReady(ctx, entry)) return true;
    if (AnswerIsFinal(ctx)) return false;
    if (ctx.interaction.Cancelled() || paused >= kReadyWaitLimit ||
        std::chrono::steady_clock::now() - started >= kReadyWaitLimit)
      return false;
    ctx.interaction.ProcessEvents();
    ctx.pause(kReadyRetryPause);
    paused += kReadyRetryPause;
  }
}

}  // namespace voluminar::burn
