/*
 * Carries SCSI commands to an ASPI manager's drives by filling request blocks, handing them over
 * and polling their status byte. Load resolves the entry points from the shared library and ties
 * its lifetime to the transport. Execute and ListDrives both go through SendAndWait, which does
 * the pausing, applies the time limit and keeps blocks that never finished. Blocks are shared
 * pointers because the manager may still write to one after the caller has given up on it.
 */
#include "core/drive/aspi_transport.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/drive/aspi_blocks.h"
#include "core/drive/drive_listing.h"
#include "core/drive/drive_messages.h"
#include "core/platform/interaction.h"

namespace voluminar {

namespace {
constexpr uint32_t kScanTimeoutSeconds = 5;
constexpr int kTargets = 8;
constexpr int kLuns = 8;
}  // namespace

struct AspiTransport::Library {
  void* handle = nullptr;
  // Closing in the destructor lets the early returns in Load release the handle too.
  ~Library() {
    if (handle != nullptr) ::dlclose(handle);
  }
};

std::unique_ptr<AspiTransport> AspiTransport::Load(const std::string& path, Interaction& interaction) {
  if (path.empty()) return nullptr;
  auto library = std::make_unique<Library>();
  // RTLD_NOW makes a library with unresolved functions fail here, not at its first call;
  // RTLD_LOCAL keeps its symbols out of later lookups.
  library->handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library->handle == nullptr) return nullptr;
  auto send = reinterpret_cast<SendAspi32CommandFunction>(::dlsym(library->handle, kSendAspi32CommandName));
  auto info = reinterpret_cast<GetAspi32SupportInfoFunction>(
      ::dlsym(library->handle, kGetAspi32SupportInfoName));
  // Part of the classic interface; looked up so a manager lacking them is noticed, not called.
  for (const char* name : {kGetAspi32BufferName, kFreeAspi32BufferName, kTranslateAspi32AddressName})
    static_cast<void>(::dlsym(library->handle, name));
  if (send == nullptr || info == nullptr) return nullptr;
  auto transport = std::make_unique<AspiTransport>(AspiManager{send, info}, interaction);
  // The manager holds bare function pointers into the library, so the transport must own it for as
  // long as it can send.
  transport->library_ = std::move(library);
  return transport;
}

AspiTransport::AspiTransport(AspiManager manager, Interaction& interaction, PauseFunction pause)
    : manager_(std::move(manager)), interaction_(interaction), pause_(std::move(pause)) {}

// Defined here because deleting a Library needs its complete type, which the header only declares.
AspiTransport::~AspiTransport() = default;

// status must point into block, so that the shared pointer keeps the polled byte alive.
uint8_t AspiTransport::SendAndWait(std::shared_ptr<void> block, uint8_t* status, uint32_t timeoutSeconds) {
  using std::chrono::milliseconds;
  constexpr milliseconds kPoll{1};
  const milliseconds limit{std::chrono::seconds(timeoutSeconds)};
  const auto started = std::chrono::steady_clock::now();
  milliseconds paused{0};
  manager_.sendCommand(block.get());
  std::atomic_ref<uint8_t> current(*status);
  for (;;) {
    if (const uint8_t value = current.load(std::memory_order_acquire); value != kAspiPending) return value;
    // Either measure ends the wait: with a limit of 5 seconds, a pause function that returns at
    // once still stops after 5000 polls of 1 ms.
    if (paused >= limit || std::chrono::steady_clock::now() - started >= limit) {
      abandoned_.push_back(std::move(block));
      return kAspiPending;
    }
    interaction_.ProcessEvents();
    pause_(kPoll);
    paused += kPoll;
  }
}

ScsiOutcome AspiTransport::Execute(const TDeviceEntry& entry, const ScsiCommand& command) {
  auto block = std::make_shared<AspiExecuteScsiBlock>();
  block->hostAdapter = entry.HostAdapter;
  block->target = entry.Target;
  block->lun = entry.Lun;
  block->flags = command.direction == DataDirection::FromDrive ? kAspiDataFromDrive : kAspiDataToDrive;
  block->bufferLength = command.transferLength;
  block->buffer = command.transferLength > 0 ? command.buffer : nullptr;
  block->senseLength = kAspiSenseLength;
  block->cdbLength = command.cdbLength;
  std::memcpy(block->cdb, command.cdb.data(), sizeof block->cdb);

  ScsiOutcome outcome;
  const uint8_t status = SendAndWait(block, &block->status, command.timeoutSeconds);
  // The manager's sense bytes are not looked at: a request either completed or failed.
  outcome.delivered = status == kAspiCompleted;
  if (outcome.delivered) {
    // No residual count is read from the block, so a completed request counts as transferred in
    // full.
    outcome.transferred = command.transferLength;
  } else {
    outcome.systemError = status == kAspiPending ? ETIMEDOUT : EIO;
  }
  return outcome;
}

bool AspiTransport::ListDrives(TDeviceList& list, bool writersOnly) {
  const uint32_t info = manager_.supportInfo();
  // For example, 0x0102 means state 0x01, ready, with 2 host adapters. The caller's list is left
  // untouched when the manager is not ready.
  if (((info >> 8) & 0xFF) != kAspiCompleted) {
    interaction_.Error(kScsiManagerMissingMessage);
    return false;
  }
  const int adapters = static_cast<int>(info & 0xFF);
  list = TDeviceList{};
  MmcContext ctx{*this, interaction_};
  for (int adapter = 0; adapter < adapters; ++adapter) {
    auto inquiry = std::make_shared<AspiHostAdapterInquiryBlock>();
    inquiry->hostAdapter = static_cast<uint8_t>(adapter);
    if (SendAndWait(inquiry, &inquiry->status, kScanTimeoutSeconds) != kAspiCompleted) {
      interaction_.Information(AspiAdapterErrorMessage(adapter));
      continue;
    }
    for (int target = 0; target < kTargets; ++target) {
      for (int lun = 0; lun < kLuns; ++lun) {
        // Tested before each request, so the index used to store an entry stays below kMaxDevices.
        // A full list still counts as a successful scan.
        if (list.Count >= kMaxDevices) return true;
        auto type = std::make_shared<AspiGetDeviceTypeBlock>();
        type->hostAdapter = static_cast<uint8_t>(adapter);
        type->target = static_cast<uint8_t>(target);
        type->lun = static_cast<uint8_t>(lun);
        // The status is tested first, as deviceType means something only in a completed request.
        // Silent addresses cost up to 5 seconds each, so the 64 of one adapter can take 320
        // seconds.
        if (SendAndWait(type, &type->status, kScanTimeoutSeconds) != kAspiCompleted ||
            type->deviceType != kAspiCdromDevice)
          continue;
        TDeviceEntry entry;
        entry.Kind = DriveKind::Aspi;
        entry.HostAdapter = type->hostAdapter;
        entry.Target = type->target;
        entry.Lun = type->lun;
        if (ExamineDrive(ctx, entry, writersOnly)) list.Entries[list.Count++] = std::move(entry);
      }
    }
  }
  return true;
}

DeviceHandle AspiTransport::OpenDevice(const TDeviceEntry&) { return DeviceHandle(1, false); }

}  // namespace voluminar
