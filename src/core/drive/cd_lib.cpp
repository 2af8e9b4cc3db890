/*
 * Ties the transport, the device list and the selected drive together behind one object.
 * Initialize has to succeed before drive commands can run: it creates the transport and the
 * context that refers to it. FCurrent points at an entry the caller picked, so ListDevices clears
 * it before the list is rewritten. BeginLongOperation keeps long operations from overlapping,
 * first within this object and then between processes.
 */
#include "core/drive/cd_lib.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "core/drive/byte_order.h"
#include "core/drive/drive_listing.h"
#include "core/drive/drive_messages.h"
#include "core/platform/interaction.h"

namespace voluminar {

namespace {

// The shipped ASPI manager serves the emulated drives it finds in this variable when it is
// first used.
void TellManagerTheEmulatedMedia(const std::vector<std::string>& media) {
  if (media.empty()) return;
  std::string list;
  // Two media named a and b give "a:b".
  for (const std::string& medium : media) list += (list.empty() ? "" : ":") + medium;
  ::setenv("VOLUMINAR_EMULATED", list.c_str(), 1);
}

}  // namespace

TCDLib::TCDLib(Interaction& interaction, TransportSettings settings, TransportOpener opener, PauseFunction pause)
    : FInteraction(interaction), FSettings(std::move(settings)), FOpener(std::move(opener)), FPause(std::move(pause)) {}

TCDLib::~TCDLib() = default;

bool TCDLib::Initialize() {
  // On Linux the pass-through is always there; ASPI is used when a manager is named.
  FUseSpti = FSettings.aspiManager.empty();
  UseSpti = FUseSpti;
  try {
    // This has to come before the opener, because the manager reads the variable when it is first
    // used.
    if (!FUseSpti) TellManagerTheEmulatedMedia(FSettings.emulatedMedia);
    FTransport = FOpener(FUseSpti, FSettings, FInteraction);
  } catch (const std::exception& failure) {
    FInteraction.Error(failure.what());
    FTransport.reset();
  }
  if (!FTransport) return false;
  FContext.emplace(MmcContext{*FTransport, FInteraction, FPause});
  return true;
}

MmcContext& TCDLib::Context() {
  if (!FContext) throw std::logic_error("the drive facade was not initialized");
  return *FContext;
}

bool TCDLib::ListDevices(bool writersOnly) {
  FCurrent = nullptr;
  if (!FTransport) return false;
  return FTransport->ListDrives(FDevices, writersOnly);
}

void TCDLib::LoadEject(bool load) {
  if (FCurrent == nullptr || !FContext) return;
  Load_Unload(*FContext, *FCurrent, load);
}

int TCDLib::SetWriteSpeed(int speed) {
  if (FCurrent == nullptr || !FContext) return -1;
  if (!SetSpeed(*FContext, *FCurrent, speed)) return -1;
  // The speed is read back because the drive may settle on another one than was asked for.
  std::array<uint8_t, kModePage2ALength> page{};
  if (!ModeSense2A(*FContext, *FCurrent, page)) return -1;
  // Page bytes 20-21: the write speed now set, in kB/s.
  const int offset = ModePageOffset(page, 0x2A, 22);
  if (offset < 0) return -1;
  const uint16_t kilobytes = ReadBigEndian16(&page[static_cast<std::size_t>(offset) + 20]);
  // 7056 / 176.5 is about 39.98; rounding gives 40x where truncation would give 39x.
  return static_cast<int>(std::lround(kilobytes / 176.5));
}

std::optional<DriveBusy::Token> TCDLib::BeginLongOperation() {
  std::optional<DriveBusy::Token> token = FBusy.TryBegin();
  if (!token) {
    FInteraction.Error(kDriveBusyMessage);
    return std::nullopt;
  }
  // With no drive selected there is nothing to lock, so the token guards only this object.
  if (FCurrent == nullptr) return token;
  try {
    token->Hold(DriveLock::Take(*FCurrent));
  } catch (const DriveInUse& refusal) {
    FInteraction.Error(refusal.what());
    return std::nullopt;
  }
  return token;
}

void TCDLib::RefreshWriteCapabilities() {
  if (!FContext) return;
  for (std::size_t i = 0; i < FDevices.Count && i < FDevices.Entries.size(); ++i)
    ReadWriteCapabilities(*FContext, FDevices.Entries[i]);
}

bool TCDLib::GetDiscInfo(const TDeviceEntry& entry, TDiscInfo& info) {
  if (!FContext) return false;
  // The qualification selects the free function; the bare name would find this member instead.
  return voluminar::GetDiscInfo(*FContext, entry, info);
}

}  // namespace voluminar
