#pragma once
// The wait for a drive to become ready again after a burn or an erase. Bounded, cut short once
// the person cancels, and not entered at all for an answer no wait cures (a missing disc, a
// write-protected one, a drive that cannot record): the unlock and the eject that follow it
// must still come, and soon.

#include <chrono>

#include "core/drive/mmc_commands.h"

namespace voluminar::burn {

constexpr std::chrono::minutes kReadyWaitLimit{10};
constexpr std::chrono::milliseconds kReadyRetryPause{500};

// True once TEST UNIT READY succeeds; false when the limit passed, Cancelled() came first or
// the drive's answer is final.
// Window events run between the tries.
bool WaitUntilDriveReady(MmcContext& ctx, const TDeviceEntry& entry);

}  // namespace voluminar::burn
