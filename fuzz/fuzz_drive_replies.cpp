// Drive replies are outside input: every MMC command reads whatever a drive (or a broken
// emulation) hands back. The input is a series of replies, each: the count of bytes the drive
// claims it moved (2 bytes), the status (1 byte: 0 good, else refused with the next byte as
// sense byte 0), the length of its data (2 bytes) and the data. Every command of the program
// runs once against them, through the pass-through's checks and through ASPI's.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/drive/disc_info.h"
#include "core/drive/drive_listing.h"
#include "core/drive/mmc_commands.h"
#include "core/drive/scsi_transport.h"
#include "core/platform/interaction.h"

namespace {

using namespace voluminar;

class ReplayTransport final : public ScsiTransport {
 public:
  ReplayTransport(const uint8_t* data, std::size_t size, bool passThrough)
      : data_(data), size_(size), passThrough_(passThrough) {}

  bool PassThrough() const override { return passThrough_; }

  ScsiOutcome Execute(const TDeviceEntry&, const ScsiCommand& command) override {
    ScsiOutcome outcome;
    const uint16_t claimed = Take16();
    const uint8_t status = Take8();
    const uint8_t senseCode = status != 0 ? Take8() : 0;
    const std::size_t length = std::min<std::size_t>(Take16(), size_ - at_);
    // A drive never writes beyond the transfer length, whatever it claims to have moved.
    if (command.direction == DataDirection::FromDrive && command.buffer != nullptr)
      std::memcpy(command.buffer, data_ + at_, std::min<std::size_t>(length, command.transferLength));
    at_ += length;
    outcome.delivered = claimed != 0xFFFF;
    outcome.transferred = claimed;
    outcome.status = status;
    outcome.sense[0] = senseCode;
    return outcome;
  }

  bool ListDrives(TDeviceList&, bool) override { return false; }
  DeviceHandle OpenDevice(const TDeviceEntry&) override { return {}; }

 private:
  uint8_t Take8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Take16() { return static_cast<uint16_t>((Take8() << 8) | Take8()); }

  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool passThrough_;
};

void RunEveryCommand(MmcContext& ctx) {
  TDeviceEntry entry;
  ExamineDrive(ctx, entry, false);
  DeviceDisplayName(entry);
  TestUnitReady(ctx, entry);
  std::vector<uint8_t> buffer(4 * 2352);
  MechanismStatus(ctx, entry, buffer);
  ReadDiscInformation(ctx, entry, buffer);
  GetProfile(ctx, entry);
  for (uint8_t format : {0, 1, 2, 4}) ReadTOC(ctx, entry, buffer, format);
  // The track list a CD (MSF addresses) and a DVD (LBA addresses) are read into.
  for (bool dvd : {false, true}) ReadTocTracks(ctx, entry, dvd);
  ReadTrackInformation(ctx, entry, 1, buffer);
  ReadDvdStructure(ctx, entry, std::span(buffer).first(kDvdStructureLength));
  ModeSense10(ctx, entry, buffer, 25, 0x05);
  if (ModeSense2A(ctx, entry, buffer)) ModePageOffset(std::span(buffer).first(kModePage2ALength), 0x2A, 20);
  uint32_t lastLba = 0, blockLength = 0;
  CDROMCapacity(ctx, entry, lastLba, blockLength);
  SyncCache(ctx, entry, true, 0, 0);
  CloseSession(ctx, entry, false, 1);
  Read10(ctx, entry, buffer, 0, 2);
  ReadCD(ctx, entry, buffer, 0, 4, 2352, 0xF8);
  Write10(ctx, entry, buffer, 0, 1, 2048);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  SilentInteraction interaction;
  for (bool passThrough : {true, false}) {
    ReplayTransport transport(data, size, passThrough);
    // The close's wait returns at once.
    MmcContext ctx{transport, interaction, [](std::chrono::milliseconds) {}};
    RunEveryCommand(ctx);
  }
  return 0;
}
