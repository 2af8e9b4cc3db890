#include <array>
#include <exception>
#include <string>

#include "core/burn/burn_image.h"
#include "core/burn/burn_log_line.h"
#include "core/burn/burn_messages.h"
#include "core/burn/drive_ready_wait.h"
#include "core/drive/disc_info.h"
#include "core/drive/mmc_request.h"
#include "core/drive/sense_text.h"
#include "core/platform/interaction.h"

namespace voluminar {

namespace {
// BLANK's blanking type 1: only the table of contents, the program memory area and the first
// track's pregap, which is all a burn needs to take the disc for blank.
constexpr uint8_t kMinimalBlank = 1;

// What the drive said about the last command, when the transport lets it say anything.
std::string DriveCause(const MmcContext& ctx) {
  return ctx.transport.PassThrough() ? FailureCause(ctx.last) : std::string();
}

// A disc the drive itself calls not erasable is not sent a BLANK; empty when the disc is
// erasable or the drive will not say.
std::string WhyNotErasable(MmcContext& ctx, const TDeviceEntry& entry) {
  std::array<uint8_t, kDiscInformationLength> information{};
  // Byte 2 holds the erasable bit; a reply too short to reach it says nothing.
  if (!ReadDiscInformation(ctx, entry, information) || ctx.last.transferred < 3) return {};
  if ((information[2] & 0x10) != 0) return {};
  TDiscInfo disc;
  GetDiscInfo(ctx, entry, disc);
  const bool named = disc.DiscType >= 0 && static_cast<std::size_t>(disc.DiscType) < DiscTypeNames.size();
  return burn::NotRewritableMessage(entry.DevicePath, named ? DiscTypeNames[static_cast<std::size_t>(disc.DiscType)] : "write-once");
}

// After a BLANK that did not go through: the pass-through's own message already named a
// request that never reached the drive; a drive's refusal is named here.
void SayWhyNotErased(MmcContext& ctx, const TDeviceEntry& entry) {
  if (!ctx.last.delivered || mmc::DriveErrorCode(ctx, ctx.last) == 0) return;
  ctx.interaction.Error(burn::EraseRefusedMessage(entry.DevicePath, DriveCause(ctx)));
}
}  // namespace

bool QuickEraseDisc(MmcContext& ctx, const TDeviceEntry& entry, BurnLog* log) {
  Interaction& interaction = ctx.interaction;
  if (!TestUnitReady(ctx, entry)) {
    interaction.Error(burn::NotReadyMessage(entry.DevicePath, DriveCause(ctx)));
    return false;
  }
  if (const std::string why = WhyNotErasable(ctx, entry); !why.empty()) {
    interaction.Error(why);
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
  // A refused erase changed nothing: the drive stays ready and the tray where it was.
  if (!erased) {
    SayWhyNotErased(ctx, entry);
    return false;
  }
  burn::WaitUntilDriveReady(ctx, entry);
  Load_Unload(ctx, entry, false);
  return true;
}

}  // namespace voluminar
