#include <exception>

#include "core/burn/burn_image.h"
#include "core/burn/burn_log_line.h"
#include "core/burn/burn_messages.h"
#include "core/burn/drive_ready_wait.h"
#include "core/platform/interaction.h"

namespace voluminar {

namespace {
// BLANK's blanking type 1: only the table of contents, the program memory area and the first
// track's pregap, which is all a burn needs to take the disc for blank.
constexpr uint8_t kMinimalBlank = 1;
}  // namespace

bool QuickEraseDisc(MmcContext& ctx, const TDeviceEntry& entry, BurnLog* log) {
  Interaction& interaction = ctx.interaction;
  if (!TestUnitReady(ctx, entry)) {
    interaction.Error(burn::kDeviceNotReady);
    return false;
  }
  burn::LogLine(log, LogKind::Information, burn::kStartingQuickErase);
  interaction.ProcessEvents();
  bool erased = false;
  try {
    // Not immediate: the command returns once the drive is done (or its time-out passed).
    erased = BlankDisc(ctx, entry, 0, kMinimalBlank);
  } catch (const std::exception& failure) {
    interaction.Error(failure.what());
  }
  burn::WaitUntilDriveReady(ctx, entry);
  Load_Unload(ctx, entry, false);
  return erased;
}

}  // namespace voluminar
