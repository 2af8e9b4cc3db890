#pragma once
// The wait for a drive to become ready again after a burn or an erase. Bounded, so that a
// disc pulled out mid-burn cannot hang the program, and cut short once the person cancels:
// the unlock and the eject that follow it must still come.

#include <chrono>

#include "core/drive/mmc_commands.h"

namespace voluminar::burn {

constexpr std::chrono::minutes kReadyWaitLimit{10};
constexpr std::chrono::milliseconds kReadyRetryPause{500};

// True once TEST UNIT READY succeeds; false when the limit passed or Cancelled() came first.
// Window events run between the tries.
bool WaitUntilDriveReady(MmcContext& ctx, const TDeviceEntry& entry);

}  // namespace voluminar::burn
