#include "core/boot/capture_from_disc.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "core/boot/boot_catalog.h"
#include "core/boot/capture_messages.h"
#include "core/platform/file_io.h"
#include "core/platform/interaction.h"
#include "core/platform/replacing_file.h"

namespace voluminar {
namespace {

// READ CD's byte 9: the user data of each block, whatever its sector type.
constexpr uint8_t kUserDataOnly = 0x10;
constexpr uint8_t kBootableIndicator = 0x88;

// Stops the capture; what() is the message for the person.
class CaptureRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Drives that end a read early hand back fewer bytes with a good status through some
// transports, so the bytes moved count as much as the status.
bool ReadWhole(MmcContext& ctx, bool read, std::size_t length) {
  return read && (!ctx.transport.PassThrough() || ctx.last.transferred >= length);
}

// Some drives (QEMU's SCSI CD among them) have no READ CD; READ(10) gives the same user data.
void ReadBlocks(MmcContext& ctx, const TDeviceEntry& entry, std::vector<uint8_t>& buffer, uint32_t lba,
                uint32_t count) {
  const std::size_t length = std::size_t{count} * kUserDataBlock;
  buffer.resize(length);
  if (ReadWhole(ctx, ReadCD(ctx, entry, buffer, lba, count, kUserDataBlock, kUserDataOnly), length)) return;
  if (ReadWhole(ctx, Read10(ctx, entry, buffer, lba, static_cast<uint16_t>(count)), length)) return;
  throw CaptureRefused(DiscReadErrorMessage(lba, count));
}

void Capture(MmcContext& ctx, const TDeviceEntry& entry, const std::string& fileName, Gauge& bar) {
  std::vector<uint8_t> block;
  ReadBlocks(ctx, entry, block, kBootRecordLba, 1);
  const std::optional<uint32_t> catalogLba = BootRecordCatalogLba(block.data());
  if (!catalogLba) throw CaptureRefused(kNotBootableMessage);

  ReadBlocks(ctx, entry, block, *catalogLba, 1);
  if (block[kValidationEntrySize] != kBootableIndicator) throw CaptureRefused(kNotBootableMessage);
  const CatalogEntry defaultEntry = ReadCatalogEntry(block.data());
  const uint64_t size = EmulatedFloppyBytes(defaultEntry.mediaType);
  if (size == 0) throw CaptureRefused(kUnsupportedBootImageMessage);

  const auto blocks = static_cast<uint32_t>(size / kUserDataBlock);
  if (defaultEntry.loadRba > UINT32_MAX - blocks) throw CaptureRefused(DiscReadErrorMessage(defaultEntry.loadRba, blocks));
  ReplacingFile output(fileName);
  std::vector<uint8_t> chunk;
  for (uint32_t done = 0; done < blocks;) {
    ctx.interaction.ProcessEvents();
    if (ctx.interaction.Cancelled()) throw CaptureRefused("");
    const uint32_t count = std::min(kDiscBlocksPerRead, blocks - done);
    ReadBlocks(ctx, entry, chunk, defaultEntry.loadRba + done, count);
    WriteAll(output.Descriptor(), chunk.data(), chunk.size(), output.ShownPath());
    done += count;
    bar.SetPosition(static_cast<int>(std::lround(100.0 * done / blocks)));
  }
  output.Commit();
}

}  // namespace

uint64_t EmulatedFloppyBytes(uint8_t mediaType) {
  switch (mediaType & 0x0F) {
    case 1: return 2400u * 512u;
    case 2: return 2880u * 512u;
    case 3: return 5760u * 512u;
    default: return 0;
  }
}

bool ExtractBootImageFromDisc(MmcContext& ctx, const TDeviceEntry& entry, const std::string& fileName, Gauge& bar) {
  const DeviceHandle handle = ctx.transport.OpenDevice(entry);
  if (!handle) {
    ctx.interaction.Error(kDriveNotOpenedMessage);
    return false;
  }
  TDeviceEntry opened = entry;
  opened.Handle = handle.Value();
  bool captured = false;
  try {
    Capture(ctx, opened, fileName, bar);
    captured = true;
  } catch (const CaptureRefused& refusal) {
    if (*refusal.what() != '\0') ctx.interaction.Error(refusal.what());
  } catch (const std::exception& failure) {
    ctx.interaction.Error(failure.what());
  }
  bar.SetPosition(0);
  return captured;
}

}  // namespace voluminar
