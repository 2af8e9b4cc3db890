/*
 * Turns ASPI request blocks into answers about drives or into SCSI commands, and the outcomes back
 * into ASPI status codes. Send takes lock_, picks a handler by the block's first byte and stores
 * the handler's result in the second byte once the lock is released. The handlers take no lock
 * themselves and rely on Send holding it, since they share the lazily opened drives_. Execute is
 * where the two adapters part: one runs the command in an EmulatedDrive, the other passes it to
 * SendThroughSg.
 */
#include "aspi/aspi_adapters.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "aspi/sg_passthrough.h"

namespace voluminar::aspi {
namespace {

constexpr uint8_t kEmulatedAdapter = 0;
constexpr uint8_t kSgAdapter = 1;
constexpr uint8_t kMaxTargets = 8;
constexpr uint8_t kNoDevice = 0x82;           // classic ASPI: no device at that address
constexpr uint8_t kHostSelectionTimeout = 0x11;
constexpr uint8_t kHostTimeout = 0x09;
constexpr uint32_t kSgTimeoutSeconds = 600;

// Fills the field with blanks first, so a 5-letter text in a 16-byte field is followed by 11
// blanks and no NUL; longer text is cut at the field's size.
void CopyText(char* field, std::size_t size, const char* text) {
  std::memset(field, ' ', size);
  std::memcpy(field, text, std::min(size, std::strlen(text)));
}

// Empty pieces take no target number: "a::b" gives a as target 0 and b as target 1. Paths after
// the eighth are dropped.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> media;
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t colon = list.find(':', from);
    if (colon == std::string::npos) colon = list.size();
    if (colon > from) media.push_back(list.substr(from, colon - from));
    from = colon + 1;
  }
  if (media.size() > kMaxTargets) media.resize(kMaxTargets);
  return media;
}

}  // namespace

AspiAdapters::AspiAdapters(const std::string& emulatedList) : media_(SplitList(emulatedList)) {
  // One empty slot per medium, so that one target number indexes both vectors; Emulated fills a
  // slot when it is first needed.
  drives_.resize(media_.size());
}

std::string AspiAdapters::OpticalDevice(uint8_t target) const { return "/dev/sr" + std::to_string(target); }

uint8_t AspiAdapters::AdapterCount() const {
  // The device nodes are looked at on each call, so the count can change between requests. One
  // block device among sr0 to sr7 is enough for the second adapter.
  for (uint8_t target = 0; target < kMaxTargets; ++target) {
    struct stat info {};
    if (::stat(OpticalDevice(target).c_str(), &info) == 0 && S_ISBLK(info.st_mode)) return 2;
  }
  return 1;
}

uint32_t AspiAdapters::SupportInfo() {
  std::lock_guard guard(lock_);
  // The status goes into bits 8 to 15 and the adapter count into the low byte.
  return (uint32_t{kAspiCompleted} << 8) | AdapterCount();
}

// Call with lock_ held, as a first use changes drives_. The drive stays owned by its slot; null
// means either a target without a medium or a medium that did not open.
EmulatedDrive* AspiAdapters::Emulated(uint8_t target) {
  if (target >= media_.size()) return nullptr;
  if (!drives_[target]) {
    try {
      drives_[target] = EmulatedDrive::Open(media_[target]);
    } catch (const std::exception&) {
      return nullptr;  // tried again on the next request
    }
  }
  return drives_[target].get();
}

uint8_t AspiAdapters::Inquire(AspiHostAdapterInquiryBlock& block) {
  if (block.hostAdapter >= AdapterCount()) return kAspiInvalidAdapter;
  block.adapterCount = AdapterCount();
  // 7 is the ID a SCSI host adapter customarily takes for itself.
  block.adapterScsiId = 7;
  CopyText(block.managerId, sizeof block.managerId, "VOLUMINAR ASPI");
  CopyText(block.adapterId, sizeof block.adapterId, block.hostAdapter == kEmulatedAdapter ? "EMULATED" : "SG_IO");
  return kAspiCompleted;
}

uint8_t AspiAdapters::DeviceType(AspiGetDeviceTypeBlock& block) {
  if (block.hostAdapter >= AdapterCount()) return kAspiInvalidAdapter;
  bool present = false;
  if (block.lun == 0) {
    if (block.hostAdapter == kEmulatedAdapter) {
      // Asking for the type opens the medium, so a file that cannot be opened is reported as no
      // device. The other branch only examines the device node.
      present = Emulated(block.target) != nullptr;
    } else if (block.target < kMaxTargets) {
      struct stat info {};
      present = ::stat(OpticalDevice(block.target).c_str(), &info) == 0 && S_ISBLK(info.st_mode);
    }
  }
  if (!present) return kNoDevice;
  block.deviceType = kAspiCdromDevice;
  return kAspiCompleted;
}

uint8_t AspiAdapters::Execute(AspiExecuteScsiBlock& block) {
  if (block.hostAdapter >= AdapterCount()) return kAspiInvalidAdapter;
  // The length is checked before the copy below, which would otherwise read past the block's cdb.
  if (block.cdbLength == 0 || block.cdbLength > sizeof block.cdb) return kAspiInvalidRequest;
  if (block.bufferLength != 0 && block.buffer == nullptr) return kAspiInvalidRequest;
  ScsiCommand command;
  std::memcpy(command.cdb.data(), block.cdb, block.cdbLength);
  command.cdbLength = block.cdbLength;
  // Without the to-drive flag a command counts as reading, even one that moves no data; such a
  // command has a zero length and a null buffer.
  command.direction = (block.flags & kAspiDataToDrive) != 0 ? DataDirection::ToDrive : DataDirection::FromDrive;
  command.buffer = block.bufferLength != 0 ? block.buffer : nullptr;
  command.transferLength = block.bufferLength;
  command.senseLength = static_cast<uint8_t>(std::min<std::size_t>(block.senseLength, kAspiSenseArea));

  ScsiOutcome outcome;
  if (block.hostAdapter == kEmulatedAdapter) {
    EmulatedDrive* drive = block.lun == 0 ? Emulated(block.target) : nullptr;
    if (drive == nullptr) return kNoDevice;
    command.timeoutSeconds = 0;  // ASPI requests have no time limit
    outcome = drive->Execute(command);
  } else {
    if (block.lun != 0 || block.target >= kMaxTargets) return kNoDevice;
    command.timeoutSeconds = kSgTimeoutSeconds;
    outcome = SendThroughSg(OpticalDevice(block.target), command);
  }
  if (!outcome.delivered) {
    block.hostAdapterStatus = outcome.systemError == ETIMEDOUT ? kHostTimeout : kHostSelectionTimeout;
    return kAspiError;
  }
  block.hostAdapterStatus = 0;
  block.targetStatus = outcome.status;
  // A delivered command can still fail: a check condition (status 2) returns kAspiError with
  // hostAdapterStatus 0, which sends the client to targetStatus and the sense bytes.
  if (outcome.status == 0) return kAspiCompleted;
  std::memcpy(block.sense, outcome.sense.data(), std::min<std::size_t>(command.senseLength, kAspiSenseArea));
  return kAspiError;
}

uint8_t AspiAdapters::Send(void* request) {
  if (request == nullptr) return kAspiInvalidRequest;
  auto* bytes = static_cast<uint8_t*>(request);
  uint8_t status = kAspiInvalidRequest;
  {
    // Held for the whole command, so requests from several threads run one after another and
    // SupportInfo waits for them too.
    std::lock_guard guard(lock_);
    try {
      switch (bytes[0]) {
        case kAspiHostAdapterInquiry: status = Inquire(*static_cast<AspiHostAdapterInquiryBlock*>(request)); break;
        case kAspiGetDeviceType: status = DeviceType(*static_cast<AspiGetDeviceTypeBlock*>(request)); break;
        case kAspiExecuteScsi: status = Execute(*static_cast<AspiExecuteScsiBlock*>(request)); break;
        // An unknown command code keeps the kAspiInvalidRequest set above.
        default: break;
      }
    } catch (const std::exception&) {
      status = kAspiError;
    }
  }
  // Every other field is written before the status the client polls.
  std::atomic_ref<uint8_t>(bytes[1]).store(status, std::memory_order_release);
  return status;
}

AspiAdapters& Adapters() {
  // The environment is read once, during the thread-safe initialization of the static; later
  // changes to the variable have no effect.
  static AspiAdapters adapters([] {
    const char* list = std::getenv("VOLUMINAR_EMULATED");
    return std::string(list != nullptr ? list : "");
  }());
  return adapters;
}

}  // namespace voluminar::aspi
